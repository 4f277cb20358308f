import QtQuick
import QtQuick.Templates as T
import Solvane.Material

// Material 3 common button: "filled" (primary) or "text"; 40 dp high, full corner radius,
// label large, with the hover, focus and press state layers.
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
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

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
        border.width: control.visualFocus ? 2 : 0
        border.color: Material.scheme.secondary

        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: control.contentColor
            opacity: control.pressed || control.visualFocus ? 0.10 : control.hovered ? 0.08 : 0
        }
    }
}
