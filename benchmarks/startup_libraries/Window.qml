import QtQuick

Window {
    title: "Bare Window"
    width: 412
    height: 732
    visible: true

    Text {
        anchors.centerIn: parent
        text: "versao nova hoje:"
    }
}
