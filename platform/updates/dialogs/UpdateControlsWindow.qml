import QtQuick
import QtQuick.Controls
import Solvane.Updates.Dialogs

// The update dialog in the application's own Qt Quick Controls style, palette and font.
ApplicationWindow {
    id: window

    required property UpdatePrompt prompt

    title: content.dialog.title
    flags: Qt.Dialog
    width: content.implicitWidth + 2 * 20
    height: content.implicitHeight + 2 * 20
    minimumWidth: 360
    visible: prompt.stage !== UpdatePrompt.Hidden
    onClosing: prompt.dismiss()

    UpdateDialogControlsContent {
        id: content
        anchors.fill: parent
        anchors.margins: 20
        prompt: window.prompt
        focus: true
    }
}
