import QtQuick

// The update dialog's content, for a window of the application's own, in the application's Qt
// Quick Controls style: the same content as the facility's own window shows, which the library
// keeps. It fills the item; its implicit size is the one the built-in window gives it.
Item {
    id: root

    // The prompt to show (UpdateFacility.prompt); nothing shows while there is none.
    property QtObject prompt

    implicitWidth: content.item ? content.item.implicitWidth : 0
    implicitHeight: content.item ? content.item.implicitHeight : 0

    Loader {
        id: content
        anchors.fill: parent
        focus: true

        function show() {
            if (item && item.prompt === root.prompt)
                return
            if (root.prompt)
                setSource("qrc:/Solvane/Updates/Dialogs/UpdateDialogControlsContent.qml", { "prompt": root.prompt })
            else
                source = ""
        }
    }

    onPromptChanged: content.show()
    Component.onCompleted: content.show()
}
