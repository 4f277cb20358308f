import QtQuick
import Solvane.Material
import QtQuick.Templates as T

// Material 3 regular FAB: 56 × 56 dp, 16 dp corners, primary container with the icon in
// on-primary-container, a level-3 shadow and the plain tooltip on hover or long press.
// Keyboard: Space, Return and keypad Enter press it; focus from the keyboard shows the focus ring.
T.AbstractButton {
    id: control

    // A Material icon by its ligature name ("add", "edit", ...).
    property string iconName
    property string toolTip

    implicitWidth: 56
    implicitHeight: 56
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    Accessible.name: toolTip
    // Qt 6.4 offers assistive technology a Press action on a templates button that does not click it.
    // Hidden, it is not there for assistive technology either, and cannot be pressed through it.
    Accessible.ignored: !control.visible
    Accessible.onPressAction: if (control.visible && control.enabled) control.clicked()
    Keys.onReturnPressed: control.clicked()
    Keys.onEnterPressed: control.clicked()

    background: Item {
        // Level 3: a soft key shadow below and a tighter ambient one around.
        Repeater {
            model: [{ "dy": 4, "spread": 3, "opacity": 0.06 }, { "dy": 3, "spread": 2, "opacity": 0.07 },
                    { "dy": 2, "spread": 1, "opacity": 0.09 }, { "dy": 1, "spread": 0, "opacity": 0.15 }]
            Rectangle {
                x: -modelData.spread
                y: modelData.dy - modelData.spread
                width: control.width + 2 * modelData.spread
                height: control.height + 2 * modelData.spread
                radius: 16 + modelData.spread
                color: Material.scheme.shadow
                opacity: modelData.opacity
            }
        }
        Rectangle {
            objectName: "fabContainer"
            anchors.fill: parent
            radius: 16
            color: Material.scheme.primaryContainer
        }
        // State layer: 8 % on hover, 10 % pressed or focused, in on-primary-container.
        Rectangle {
            anchors.fill: parent
            radius: 16
            color: Material.scheme.onPrimaryContainer
            opacity: control.pressed || control.visualFocus ? 0.10 : control.hovered ? 0.08 : 0
        }
        // Focus indicator: a 3 dp ring in secondary, 2 dp outside the container and following its
        // corners, shown only for focus that came from the keyboard.
        Rectangle {
            objectName: "focusRing"
            readonly property int offset: 2
            anchors.fill: parent
            anchors.margins: -(offset + border.width)
            radius: 16 + offset + border.width
            color: "transparent"
            border.width: 3
            border.color: Material.scheme.secondary
            visible: control.visualFocus
        }
    }

    contentItem: Text {
        text: control.iconName
        font.family: "Material Icons"
        font.pixelSize: 24
        color: Material.scheme.onPrimaryContainer
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    PlainToolTip {
        id: tip
        text: control.toolTip
        visible: text.length > 0 && (control.hovered || control.pressedLongEnough)
    }

    property bool pressedLongEnough: false
    onPressAndHold: pressedLongEnough = true
    onReleased: pressedLongEnough = false
    onCanceled: pressedLongEnough = false
}
