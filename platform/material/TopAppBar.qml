import QtQuick
import Solvane.Material

// Material 3 small top app bar: 64 dp high, the title in title large, 16 dp from the start edge.
// Assistive technology reads the title as the page's heading.
Rectangle {
    id: bar

    property string title
    property color titleColor: Material.scheme.onSurface

    implicitHeight: 64
    color: Material.scheme.surface

    Text {
        objectName: "topAppBarTitle"
        anchors { left: parent.left; leftMargin: 16; right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
        text: bar.title
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: bar.titleColor
        font: Material.fonts.titleLarge
        lineHeight: Material.lineHeights.titleLarge
        lineHeightMode: Text.FixedHeight
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
}
