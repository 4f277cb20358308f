import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A page of Qt Quick Controls in layouts: what the bundle must carry for it is found by its scan.
ApplicationWindow {
    required property string version

    title: "Controls App " + version
    width: 360
    height: 240
    visible: true

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16

        Label {
            text: "Version " + version
            Layout.fillWidth: true
        }
        Button {
            text: "A button"
            Layout.alignment: Qt.AlignRight
        }
    }
}
