import QtQuick
import Solvane.Material
import Solvane.Updates.Dialogs

// The update dialog's content in Material 3, for an application that asks for that look (it gives
// the facility a seed colour). Keyboard: Tab moves between the buttons, Return presses the focused
// one, Escape is "later".
Item {
    id: content
    objectName: "updateDialogContent"

    required property UpdatePrompt prompt
    readonly property UpdateDialogModel dialog: dialog

    implicitWidth: 552
    implicitHeight: dialog.showsReleaseNotes ? 392 : 172
    focus: true
    Keys.onEscapePressed: dialog.pressEscape()
    LayoutMirroring.enabled: Qt.application.layoutDirection === Qt.RightToLeft
    LayoutMirroring.childrenInherit: true

    UpdateDialogModel {
        id: dialog
        prompt: content.prompt
    }

    Text {
        id: headline
        objectName: "updateHeadline"
        anchors { left: parent.left; right: parent.right; top: parent.top }
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        color: Material.scheme.onSurface
        font: Material.fonts.headlineSmall
        Accessible.role: Accessible.Heading
        Accessible.name: text
        text: dialog.headline
    }

    Text {
        id: supporting
        objectName: "updateMessage"
        anchors { left: parent.left; right: parent.right; top: headline.bottom; topMargin: 16 }
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        color: Material.scheme.onSurfaceVariant
        font: Material.fonts.bodyMedium
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        text: dialog.message
    }

    LinearProgressIndicator {
        objectName: "progressIndicator"
        anchors { left: parent.left; right: parent.right; top: supporting.bottom; topMargin: 8 }
        visible: dialog.showsProgress
        value: dialog.progress
    }

    Rectangle {
        id: notesFrame
        visible: dialog.showsReleaseNotes
        anchors { left: parent.left; right: parent.right; top: supporting.bottom; topMargin: 16; bottom: automatic.top; bottomMargin: 8 }
        radius: 12
        color: Material.scheme.surfaceContainerLowest
        border.color: Material.scheme.outlineVariant
        clip: true

        Flickable {
            id: notesView
            anchors.fill: parent
            anchors.margins: 12
            contentHeight: notes.implicitHeight
            boundsBehavior: Flickable.StopAtBounds

            Text {
                id: notes
                objectName: "releaseNotes"
                width: notesView.width
                wrapMode: Text.Wrap
                textFormat: Text.StyledText
                color: Material.scheme.onSurface
                font: Material.fonts.bodyMedium
                text: dialog.releaseNotes
            }
        }
    }

    Checkbox {
        id: automatic
        objectName: "automaticUpdatesBox"
        anchors { left: parent.left; bottom: buttons.top; bottomMargin: 8 }
        text: dialog.automaticUpdatesLabel
        visible: dialog.offersAutomaticUpdates
        checked: content.prompt.automaticUpdates
        onToggled: content.prompt.automaticUpdates = checked
    }

    Row {
        id: buttons
        anchors { right: parent.right; bottom: parent.bottom }
        spacing: 8

        Button {
            objectName: "skipButton"
            variant: "text"
            text: dialog.skipLabel
            visible: dialog.offersSkip
            onClicked: content.prompt.skipThisVersion()
        }
        Button {
            objectName: "laterButton"
            variant: "text"
            text: dialog.laterLabel
            visible: dialog.offersLater
            onClicked: content.prompt.remindMeLater()
        }
        Button {
            objectName: "installOnQuitButton"
            variant: "text"
            text: dialog.installOnQuitLabel
            visible: dialog.offersInstallOnQuit
            onClicked: content.prompt.installOnQuit()
        }
        Button {
            objectName: "installButton"
            text: dialog.installLabel
            visible: dialog.offersInstall
            focus: visible
            onClicked: content.prompt.installUpdate()
        }
        Button {
            objectName: "cancelButton"
            variant: "text"
            text: dialog.cancelLabel
            visible: dialog.offersCancel
            onClicked: content.prompt.cancel()
        }
        Button {
            objectName: "downloadPageButton"
            variant: "text"
            text: dialog.downloadPageLabel
            visible: dialog.offersDownloadPage
            focus: dialog.downloadPageIsDefault
            onClicked: content.prompt.openDownloadPage()
        }
        Button {
            objectName: "okButton"
            text: dialog.okLabel
            visible: dialog.offersOk
            focus: visible
            onClicked: content.prompt.dismiss()
        }
    }
}
