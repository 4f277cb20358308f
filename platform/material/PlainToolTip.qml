import QtQuick
import Solvane.Material
import QtQuick.Templates as T

// Material 3 plain tooltip: inverse surface, body small, 4 dp corners, above its control.
T.ToolTip {
    id: control

    objectName: "plainToolTip"
    x: parent ? (parent.width - implicitWidth) / 2 : 0
    y: -implicitHeight - 4
    implicitWidth: Math.max(implicitBackgroundWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(24, implicitContentHeight + topPadding + bottomPadding)
    leftPadding: 8
    rightPadding: 8
    topPadding: 4
    bottomPadding: 4
    delay: 500
    margins: 4

    contentItem: Text {
        text: control.text
        textFormat: Text.PlainText
        font: Material.fonts.bodySmall
        lineHeight: Material.lineHeights.bodySmall
        lineHeightMode: Text.FixedHeight
        color: Material.scheme.inverseOnSurface
        verticalAlignment: Text.AlignVCenter
    }

    background: Rectangle {
        radius: 4
        color: Material.scheme.inverseSurface
    }
}
