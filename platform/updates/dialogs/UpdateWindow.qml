import QtQml
import QtQuick
import Solvane.Material
import Solvane.Updates.Dialogs

// The update dialog in Material 3, drawn from the application's seed colour.
Window {
    id: window

    required property UpdatePrompt prompt
    required property color seedColor

    title: content.dialog.title
    flags: Qt.Dialog
    width: content.implicitWidth + 2 * 24
    height: content.implicitHeight + 2 * 24
    minimumWidth: 360
    minimumHeight: 180
    visible: prompt.stage !== UpdatePrompt.Hidden
    color: Material.scheme.surfaceContainerHigh
    onClosing: prompt.dismiss()

    // The scheme is this engine's own: the application's views keep theirs.
    Binding {
        target: Material
        property: "seedColor"
        value: window.seedColor
    }

    UpdateDialogContent {
        id: content
        anchors.fill: parent
        anchors.margins: 24
        prompt: window.prompt
        focus: true
    }
}
