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

    // Wide enough for the check box's line; the buttons wrap.
    implicitWidth: Math.max(552, automatic.implicitWidth)
    implicitHeight: column.implicitHeight
    focus: true
    Keys.onEscapePressed: dialog.pressEscape()
    LayoutMirroring.enabled: Qt.application.layoutDirection === Qt.RightToLeft
    LayoutMirroring.childrenInherit: true

    UpdateDialogModel {
        id: dialog
        prompt: content.prompt
    }

    Column {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top }
        spacing: 8

        Text {
            id: headline
            objectName: "updateHeadline"
            width: parent.width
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
            width: parent.width
            topPadding: 8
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
            width: parent.width
            visible: dialog.showsProgress
            value: dialog.progress
        }

        Item {
            width: parent.width
            height: 208
            visible: dialog.showsReleaseNotes

            Rectangle {
                id: notesFrame
                anchors { fill: parent; topMargin: 8 }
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
        }

        Checkbox {
            id: automatic
            objectName: "automaticUpdatesBox"
            anchors.left: parent.left
            text: dialog.automaticUpdatesLabel
            visible: dialog.offersAutomaticUpdates
            checked: content.prompt.automaticUpdates
            onToggled: content.prompt.automaticUpdates = checked
        }

        WrappingButtonRow {
            id: buttons
            width: parent.width
            spacing: 8
            mirrored: LayoutMirroring.enabled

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
}
