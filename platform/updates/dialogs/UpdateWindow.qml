import QtQuick
import Solvane.Material
import Solvane.Updates

// The update facility's dialog: one window whose content follows the prompt's stage.
// Keyboard: Tab moves between the buttons, Return presses the focused one, Escape is "later".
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

    Item {
        id: content
        objectName: "updateDialogContent"
        anchors.fill: parent
        anchors.margins: 24
        focus: true
        Keys.onEscapePressed: window.stage === UpdatePrompt.UpdateAvailable ? window.prompt.remindMeLater()
                                                                             : window.prompt.dismiss()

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
                switch (window.stage) {
                case UpdatePrompt.Checking: return "Checking for updates…"
                case UpdatePrompt.UpToDate: return "You're up to date!"
                case UpdatePrompt.UpdateAvailable: return "A new version of " + window.prompt.applicationName + " is available"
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
            text: window.stage === UpdatePrompt.UpdateAvailable
                  ? window.prompt.applicationName + " " + window.prompt.newVersion + " is available; you have "
                    + window.prompt.runningVersion + "." + (window.prompt.critical ? " This is a critical update." : "")
                    + (window.prompt.downloadSizeText.length > 0 ? " " + window.prompt.downloadSizeText + "." : "")
                    + (window.prompt.manualInstall ? (window.prompt.canOpenDownloadPage
                                                      ? " Install it by hand from its download page."
                                                      : " Install it by hand from the publisher's site.") : "")
                  : window.stage === UpdatePrompt.Downloading ? window.prompt.progressText
                  : window.stage === UpdatePrompt.Checking || window.stage === UpdatePrompt.Installing ? ""
                  : window.prompt.message
        }

        LinearProgressIndicator {
            objectName: "progressIndicator"
            anchors { left: parent.left; right: parent.right; top: supporting.bottom; topMargin: 8 }
            visible: window.stage === UpdatePrompt.Checking || window.stage === UpdatePrompt.Downloading
                     || window.stage === UpdatePrompt.Installing
            value: window.stage === UpdatePrompt.Downloading ? window.prompt.progress : -1
        }

        Rectangle {
            id: notesFrame
            visible: window.stage === UpdatePrompt.UpdateAvailable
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
                    text: window.prompt.releaseNotes.length > 0 ? window.prompt.releaseNotes : "No release notes."
                }
            }
        }

        Checkbox {
            id: automatic
            objectName: "automaticUpdatesBox"
            anchors { left: parent.left; bottom: buttons.top; bottomMargin: 8 }
            text: "Automatically download and install updates"
            visible: window.stage === UpdatePrompt.UpdateAvailable && !window.prompt.manualInstall
            checked: window.prompt.automaticUpdates
            onToggled: window.prompt.automaticUpdates = checked
        }

        Row {
            id: buttons
            anchors { right: parent.right; bottom: parent.bottom }
            spacing: 8

            Button {
                objectName: "skipButton"
                variant: "text"
                text: "Skip This Version"
                visible: window.stage === UpdatePrompt.UpdateAvailable && !window.prompt.critical
                onClicked: window.prompt.skipThisVersion()
            }
            Button {
                objectName: "laterButton"
                variant: "text"
                text: "Remind Me Later"
                visible: window.stage === UpdatePrompt.UpdateAvailable
                onClicked: window.prompt.remindMeLater()
            }
            Button {
                objectName: "installOnQuitButton"
                variant: "text"
                text: "Install on Quit"
                visible: window.stage === UpdatePrompt.UpdateAvailable && !window.prompt.manualInstall
                onClicked: window.prompt.installOnQuit()
            }
            Button {
                objectName: "installButton"
                text: "Install Update"
                visible: window.stage === UpdatePrompt.UpdateAvailable && !window.prompt.manualInstall
                focus: visible
                onClicked: window.prompt.installUpdate()
            }
            Button {
                objectName: "cancelButton"
                variant: "text"
                text: "Cancel"
                visible: window.stage === UpdatePrompt.Checking || window.stage === UpdatePrompt.Downloading
                onClicked: window.prompt.cancel()
            }
            Button {
                objectName: "downloadPageButton"
                variant: "text"
                text: "Open Download Page"
                visible: (window.stage === UpdatePrompt.InstallFailed
                          || (window.stage === UpdatePrompt.UpdateAvailable && window.prompt.manualInstall))
                         && window.prompt.canOpenDownloadPage
                focus: visible && window.stage === UpdatePrompt.UpdateAvailable
                onClicked: window.prompt.openDownloadPage()
            }
            Button {
                objectName: "okButton"
                text: "OK"
                visible: window.stage === UpdatePrompt.UpToDate || window.stage === UpdatePrompt.CheckFailed
                         || window.stage === UpdatePrompt.InstallFailed
                focus: visible
                onClicked: window.prompt.dismiss()
            }
        }
    }
}
