import QtQuick
import QtQuick.Controls
import Solvane.Updates.Dialogs

// The update dialog's content in the application's own Qt Quick Controls style, palette and font:
// the look of a Qt Quick Controls application, and of a Qt Widgets one through Qt's Fusion style
// and the application's palette. Keyboard: Tab moves between the buttons, Return presses the
// focused one, Escape is "later".
Item {
    id: content
    objectName: "updateDialogContent"

    required property UpdatePrompt prompt
    readonly property UpdateDialogModel dialog: dialog

    // Wide enough for the check box's line; the buttons wrap.
    implicitWidth: Math.max(472, automatic.implicitWidth)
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
        spacing: 12

        Label {
            objectName: "updateHeadline"
            width: parent.width
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            font.bold: true
            Accessible.role: Accessible.Heading
            Accessible.name: text
            text: dialog.headline
        }

        Label {
            objectName: "updateMessage"
            width: parent.width
            visible: text.length > 0
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            text: dialog.message
        }

        ProgressBar {
            objectName: "progressIndicator"
            width: parent.width
            visible: dialog.showsProgress
            indeterminate: dialog.progress < 0
            value: dialog.progress
        }

        Frame {
            width: parent.width
            height: 180
            visible: dialog.showsReleaseNotes
            padding: 8

            // The notes keep the vertical scroll bar's room whether it shows or not: in the
            // Windows style the bar narrows the view as it shows, so a width that followed it
            // would rewrap the notes and so change whether it shows (a binding loop). Nothing
            // is wider than the view, so no horizontal bar shows either.
            ScrollView {
                id: notesView
                anchors.fill: parent
                clip: true
                contentWidth: notes.width

                Label {
                    id: notes
                    objectName: "releaseNotes"
                    width: notesView.width - notesView.leftPadding - notesView.ScrollBar.vertical.width
                    wrapMode: Text.Wrap
                    textFormat: Text.StyledText
                    text: dialog.releaseNotes
                }
            }
        }

        CheckBox {
            id: automatic
            objectName: "automaticUpdatesBox"
            text: dialog.automaticUpdatesLabel
            visible: dialog.offersAutomaticUpdates
            checked: content.prompt.automaticUpdates
            onToggled: content.prompt.automaticUpdates = checked
        }

        WrappingButtonRow {
            width: parent.width
            spacing: 6
            mirrored: LayoutMirroring.enabled

            UpdateDialogButton {
                objectName: "skipButton"
                text: dialog.skipLabel
                visible: dialog.offersSkip
                onClicked: content.prompt.skipThisVersion()
            }
            UpdateDialogButton {
                objectName: "laterButton"
                text: dialog.laterLabel
                visible: dialog.offersLater
                onClicked: content.prompt.remindMeLater()
            }
            UpdateDialogButton {
                objectName: "installOnQuitButton"
                text: dialog.installOnQuitLabel
                visible: dialog.offersInstallOnQuit
                onClicked: content.prompt.installOnQuit()
            }
            UpdateDialogButton {
                objectName: "installButton"
                text: dialog.installLabel
                visible: dialog.offersInstall
                highlighted: true
                focus: visible
                onClicked: content.prompt.installUpdate()
            }
            UpdateDialogButton {
                objectName: "cancelButton"
                text: dialog.cancelLabel
                visible: dialog.offersCancel
                onClicked: content.prompt.cancel()
            }
            UpdateDialogButton {
                objectName: "downloadPageButton"
                text: dialog.downloadPageLabel
                visible: dialog.offersDownloadPage
                highlighted: dialog.downloadPageIsDefault
                focus: dialog.downloadPageIsDefault
                onClicked: content.prompt.openDownloadPage()
            }
            UpdateDialogButton {
                objectName: "okButton"
                text: dialog.okLabel
                visible: dialog.offersOk
                highlighted: true
                focus: visible
                onClicked: content.prompt.dismiss()
            }
        }
    }
}
