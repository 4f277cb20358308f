import QtQuick
import Solvane.Material
import Solvane.Updates.Dialogs

// The update dialog's content, following the prompt's stage: the facility's own window shows it,
// and the public module Solvane.Updates offers it to applications for windows of their own.
// Keyboard: Tab moves between the buttons, Return presses the focused one, Escape is "later".
Item {
    id: content
    objectName: "updateDialogContent"

    required property UpdatePrompt prompt
    readonly property int stage: prompt.stage

    implicitWidth: 552
    implicitHeight: stage === UpdatePrompt.UpdateAvailable ? 392 : 172
    focus: true
    Keys.onEscapePressed: content.stage === UpdatePrompt.UpdateAvailable ? content.prompt.remindMeLater()
                                                                         : content.prompt.dismiss()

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
        text: {
            switch (content.stage) {
            case UpdatePrompt.Checking: return "Checking for updates…"
            case UpdatePrompt.UpToDate: return "You're up to date!"
            case UpdatePrompt.UpdateAvailable: return "A new version of " + content.prompt.applicationName + " is available"
            case UpdatePrompt.CheckFailed: return "Update check failed"
            case UpdatePrompt.Downloading: return "Downloading update…"
            case UpdatePrompt.Installing: return "Installing update…"
            case UpdatePrompt.InstallFailed: return "The update could not be installed"
            default: return ""
            }
        }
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
        text: content.stage === UpdatePrompt.UpdateAvailable
              ? content.prompt.applicationName + " " + content.prompt.newVersion + " is available; you have "
                + content.prompt.runningVersion + "." + (content.prompt.critical ? " This is a critical update." : "")
                + (content.prompt.downloadSizeText.length > 0 ? " " + content.prompt.downloadSizeText + "." : "")
                + (content.prompt.manualInstall ? (content.prompt.canOpenDownloadPage
                                                  ? " Install it by hand from its download page."
                                                  : " Install it by hand from the publisher's site.") : "")
              : content.stage === UpdatePrompt.Downloading ? content.prompt.progressText
              : content.stage === UpdatePrompt.Checking || content.stage === UpdatePrompt.Installing ? ""
              : content.prompt.message
    }

    LinearProgressIndicator {
        objectName: "progressIndicator"
        anchors { left: parent.left; right: parent.right; top: supporting.bottom; topMargin: 8 }
        visible: content.stage === UpdatePrompt.Checking || content.stage === UpdatePrompt.Downloading
                 || content.stage === UpdatePrompt.Installing
        value: content.stage === UpdatePrompt.Downloading ? content.prompt.progress : -1
    }

    Rectangle {
        id: notesFrame
        visible: content.stage === UpdatePrompt.UpdateAvailable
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
                text: content.prompt.releaseNotes.length > 0 ? content.prompt.releaseNotes : "No release notes."
            }
        }
    }

    Checkbox {
        id: automatic
        objectName: "automaticUpdatesBox"
        anchors { left: parent.left; bottom: buttons.top; bottomMargin: 8 }
        text: "Automatically download and install updates"
        visible: content.stage === UpdatePrompt.UpdateAvailable && !content.prompt.manualInstall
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
            text: "Skip This Version"
            visible: content.stage === UpdatePrompt.UpdateAvailable && !content.prompt.critical
            onClicked: content.prompt.skipThisVersion()
        }
        Button {
            objectName: "laterButton"
            variant: "text"
            text: "Remind Me Later"
            visible: content.stage === UpdatePrompt.UpdateAvailable
            onClicked: content.prompt.remindMeLater()
        }
        Button {
            objectName: "installOnQuitButton"
            variant: "text"
            text: "Install on Quit"
            visible: content.stage === UpdatePrompt.UpdateAvailable && !content.prompt.manualInstall
            onClicked: content.prompt.installOnQuit()
        }
        Button {
            objectName: "installButton"
            text: "Install Update"
            visible: content.stage === UpdatePrompt.UpdateAvailable && !content.prompt.manualInstall
            focus: visible
            onClicked: content.prompt.installUpdate()
        }
        Button {
            objectName: "cancelButton"
            variant: "text"
            text: "Cancel"
            visible: content.stage === UpdatePrompt.Checking || content.stage === UpdatePrompt.Downloading
            onClicked: content.prompt.cancel()
        }
        Button {
            objectName: "downloadPageButton"
            variant: "text"
            text: "Open Download Page"
            visible: (content.stage === UpdatePrompt.InstallFailed
                      || (content.stage === UpdatePrompt.UpdateAvailable && content.prompt.manualInstall))
                     && content.prompt.canOpenDownloadPage
            focus: visible && content.stage === UpdatePrompt.UpdateAvailable
            onClicked: content.prompt.openDownloadPage()
        }
        Button {
            objectName: "okButton"
            text: "OK"
            visible: content.stage === UpdatePrompt.UpToDate || content.stage === UpdatePrompt.CheckFailed
                     || content.stage === UpdatePrompt.InstallFailed
            focus: visible
            onClicked: content.prompt.dismiss()
        }
    }
}
