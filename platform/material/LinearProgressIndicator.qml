import QtQuick
import Solvane.Material

// Material 3 linear progress indicator: determinate when value is set (0..1), else an
// indeterminate bar that sweeps the track.
Item {
    id: indicator

    property real value: -1
    readonly property bool indeterminate: value < 0

    implicitHeight: 4
    implicitWidth: 240
    clip: true

    Rectangle {
        anchors.fill: parent
        radius: 2
        color: Material.scheme.surfaceContainerHighest
    }
    Rectangle {
        id: bar
        height: parent.height
        radius: 2
        color: Material.scheme.primary
        width: indicator.indeterminate ? indicator.width * 0.4 : indicator.width * Math.min(1, indicator.value)

        NumberAnimation on x {
            running: indicator.indeterminate && indicator.visible
            from: -indicator.width * 0.4
            to: indicator.width
            duration: 1500
            loops: Animation.Infinite
        }
    }
}
