import QtQuick
import QtQuick.Templates as T
import Solvane.Material

// Material 3 checkbox with its label: an 18 dp box with a 2 dp outline, filled in primary with
// an on-primary check mark when checked; the state layer and the keyboard focus ring around it.
T.CheckBox {
    id: control

    implicitWidth: implicitIndicatorWidth + spacing + implicitContentWidth
    implicitHeight: 40
    spacing: 8
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.name: text
    Accessible.ignored: !visible
    // Qt 6.4 offers assistive technology a Press action on a templates control that does not toggle it.
    Accessible.onPressAction: if (control.visible && control.enabled) control.toggle()
    Accessible.onToggleAction: if (control.visible && control.enabled) control.toggle()

    indicator: Item {
        implicitWidth: 40
        implicitHeight: 40
        x: control.leftPadding
        y: (control.height - height) / 2

        Rectangle { // state layer
            anchors.fill: parent
            radius: width / 2
            color: control.checked ? Material.scheme.primary : Material.scheme.onSurface
            opacity: control.pressed || control.visualFocus ? 0.10 : control.hovered ? 0.08 : 0
        }
        Rectangle {
            objectName: "focusRing"
            anchors.centerIn: parent
            width: 18 + 2 * 5
            height: width
            radius: 2 + 5
            color: "transparent"
            border.width: 3
            border.color: Material.scheme.secondary
            visible: control.visualFocus
        }
        Rectangle {
            anchors.centerIn: parent
            width: 18
            height: 18
            radius: 2
            color: control.checked ? Material.scheme.primary : "transparent"
            border.width: control.checked ? 0 : 2
            border.color: Material.scheme.onSurfaceVariant

            Text {
                anchors.centerIn: parent
                visible: control.checked
                text: "check" // the Material icon's ligature
                color: Material.scheme.onPrimary
                font.family: "Material Icons"
                font.pixelSize: 18
            }
        }
    }

    contentItem: Text {
        leftPadding: control.indicator.width + control.spacing
        text: control.text
        font: Material.fonts.bodyMedium
        color: Material.scheme.onSurface
        verticalAlignment: Text.AlignVCenter
    }
}
