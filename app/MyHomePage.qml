import QtQuick
import Solvane.Material
import Solvane.App

// The counter page: an app bar with the title, the label over the count, and the button that
// raises the count.
Rectangle {
    id: page

    required property string pageTitle

    color: Material.scheme.surface

    MyHomePageState {
        id: pageState
    }

    TopAppBar {
        id: appBar
        objectName: "appBar"
        anchors { left: parent.left; right: parent.right; top: parent.top }
        title: page.pageTitle
        color: Material.scheme.inversePrimary
    }

    Item {
        anchors { left: parent.left; right: parent.right; top: appBar.bottom; bottom: parent.bottom }

        Column {
            anchors.centerIn: parent

            Text {
                id: counterLabel
                objectName: "counterLabel"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "versao nova hoje:"
                textFormat: Text.PlainText
                color: Material.scheme.onSurface
                font: Material.fonts.bodyMedium
                lineHeight: Material.lineHeights.bodyMedium
                lineHeightMode: Text.FixedHeight
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Text {
                objectName: "counterValue"
                anchors.horizontalCenter: parent.horizontalCenter
                text: pageState.counterText
                textFormat: Text.PlainText
                color: Material.scheme.onSurface
                font: Material.fonts.headlineMedium
                lineHeight: Material.lineHeights.headlineMedium
                lineHeightMode: Text.FixedHeight
                // The name is the number, so a screen reader hears each new count (a change of
                // name is announced); the label describes it.
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                Accessible.description: counterLabel.text
            }
        }
    }

    FloatingActionButton {
        objectName: "incrementButton"
        anchors { right: parent.right; bottom: parent.bottom; margins: 16 }
        iconName: "add"
        toolTip: "Increment"
        onClicked: pageState._incrementCounter()
    }
}
