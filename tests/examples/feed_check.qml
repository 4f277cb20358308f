import QtQuick
import Solvane.Updates

// Checks a feed through the module alone, run by Qt's qml tool:
//   qml feed_check.qml -- FEED PUBLIC_KEY
// prints each update event's name and ends after the check's outcome (exit code 0), or at once
// with exit code 1 where the check is refused. (The root is an Item: the qml tool keeps only
// visual roots.)
Item {
    id: check

    readonly property var given: Qt.application.arguments.slice(Qt.application.arguments.indexOf("--") + 1)

    UpdateFacility {
        applicationName: "Feed Check"
        runningVersion: "1.0"
        publicKey: check.given[1]
        feedAddress: check.given[0]
        showDialogs: false
        quitOnTerminationSignals: false
        onUpdateEvent: name => {
            console.log("update event: " + name)
            if (name === "update-available" || name === "update-not-available" || name === "error")
                Qt.exit(0)
        }
        Component.onCompleted: {
            if (!checkNow(UpdateFacility.Background)) {
                console.log("refused: " + errorString)
                Qt.exit(1)
            }
        }
    }
}
