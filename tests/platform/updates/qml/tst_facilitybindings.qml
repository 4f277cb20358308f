import QtQuick
import QtTest
import Solvane.Updates

// A view binds straight to the facility's state (checking, the staged version, the error) and
// follows it through a failed check and a release made ready for the quit, with nothing re-read.
TestCase {
    name: "FacilityBindings"

    UpdateFacility {
        id: updates
        publicKey: fixture.publicKey
        runningVersion: "1.0.0"
        installFolder: fixture.installFolder
        cacheFolder: fixture.cacheFolder
        relaunch: false
        showDialogs: false
        quitOnTerminationSignals: false
        feedAddress: fixture.feedAddress
    }

    // What a window's labels would show, bound and nothing more.
    QtObject {
        id: view
        property bool busy: updates.checking
        property string ready: updates.stagedVersion
        property int failure: updates.error
        property string reason: updates.errorString
        property var busyTold: []
        onBusyChanged: busyTold = busyTold.concat([busy])
    }

    SignalSpy {
        id: errors
        target: updates
        signalName: "errorOccurred"
    }

    function test_1_aFailedCheck() {
        fixture.serveFailure(500)
        compare(view.failure, UpdateFacility.NoError)
        compare(view.reason, "")
        verify(updates.checkNow(UpdateFacility.Background))
        compare(view.busy, true)
        tryCompare(view, "failure", UpdateFacility.NetworkError, 20000)
        compare(view.busy, false)
        compare(view.busyTold, [true, false])
        verify(view.reason.length > 0, "no reason")
        compare(errors.count, 1)
        compare(errors.signalArguments[0][0], UpdateFacility.NetworkError)
        compare(errors.signalArguments[0][1], view.reason)
    }

    function test_2_aReleaseMadeReadyForTheQuit() {
        fixture.serveOffer("2.0")
        compare(view.ready, "")
        verify(updates.checkNow(UpdateFacility.Foreground))
        tryCompare(updates.prompt, "stage", UpdatePrompt.UpdateAvailable, 20000)
        verify(updates.prompt.installOnQuit())
        tryCompare(view, "ready", "2.0", 20000)
        compare(view.busy, false)
    }
}
