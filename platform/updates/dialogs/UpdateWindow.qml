import QtQuick
import Solvane.Material
import Solvane.Updates.Dialogs

// The update facility's dialog: one window around the dialog's content.
Window {
    id: window

    required property UpdatePrompt prompt
    readonly property int stage: prompt.stage

    title: "Software Update"
    flags: Qt.Dialog
    width: 600
    height: stage === UpdatePrompt.UpdateAvailable ? 440 : 220
    minimumWidth: 360
    minimumHeight: 180
    visible: stage !== UpdatePrompt.Hidden
    color: Material.scheme.surfaceContainerHigh
    onClosing: prompt.dismiss()

    UpdateDialogContent {
        anchors.fill: parent
        anchors.margins: 24
        prompt: window.prompt
        focus: true
    }
}
