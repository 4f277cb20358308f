import QtQuick
import QtQuick.Templates as T
import Solvane.Material

// Material 3 common button: "filled" (primary) or "text"; 40 dp high, full corner radius,
// label large, with the hover, focus and press state layers and the keyboard focus ring.
T.Button {
    id: control

    property string variant: "filled"
    readonly property color contentColor: variant === "filled" ? Material.scheme.onPrimary : Material.scheme.primary

    implicitWidth: Math.max(64, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: 40
    leftPadding: variant === "filled" ? 24 : 12
    rightPadding: leftPadding
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    // Qt 6.4 offers assistive technology a Press action on a templates button that does not click it.
    // Hidden, it is not there for assistive technology either, and cannot be pressed through it.
    Accessible.ignored: !control.visible
    Accessible.onPressAction: if (control.visible && control.enabled) control.clicked()
    Keys.onReturnPressed: control.clicked()
    Keys.onEnterPressed: control.clicked()

    contentItem: Text {
        text: control.text
        font: Material.fonts.labelLarge
        color: control.contentColor
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    background: Rectangle {
        radius: height / 2
        color: control.variant === "filled" ? Material.scheme.primary : "transparent"

        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: control.contentColor
            opacity: control.pressed || control.visualFocus ? 0.10 : control.hovered ? 0.08 : 0
        }
        // Focus indicator: a 3 dp ring in secondary, 2 dp outside the container and following its
        // corners, shown only for focus that came from the keyboard.
        Rectangle {
            objectName: "focusRing"
            readonly property int offset: 2
            anchors.fill: parent
            anchors.margins: -(offset + border.width)
            radius: parent.radius + offset + border.width
            color: "transparent"
            border.width: 3
            border.color: Material.scheme.secondary
            visible: control.visualFocus
        }
    }
}
