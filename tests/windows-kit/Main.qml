import QtQuick
import QtQuick.Controls

ApplicationWindow {
    width: 320
    height: 160
    visible: true
    title: "Windows kit check"

    Button {
        objectName: "pressMe"
        property int presses: 0
        anchors.centerIn: parent
        text: "Pressed " + presses + " times"
        onClicked: presses++
    }
}
