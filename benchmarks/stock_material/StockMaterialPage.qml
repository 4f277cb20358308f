import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

ApplicationWindow {
    id: window

    property int count: 0

    title: "Solvane Demo"
    width: 412
    height: 732
    visible: true
    Material.theme: Material.Light
    Material.accent: Material.DeepPurple
    Material.primary: Material.DeepPurple

    header: ToolBar {
        Label {
            anchors.verticalCenter: parent.verticalCenter
            leftPadding: 16
            text: "Solvane Demo Home Page"
            font.pixelSize: 22
        }
    }

    Column {
        anchors.centerIn: parent
        spacing: 8

        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "versao nova hoje:"
        }
        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: window.count
            font.pixelSize: 34
        }
    }

    RoundButton {
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        width: 56
        height: 56
        text: "+"
        font.pixelSize: 24
        highlighted: true
        onClicked: window.count++
    }
}
