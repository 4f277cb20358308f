import QtQuick
import Solvane.Material

// The shell: the application's title, its light Material 3 theme and its home page.
Window {
    id: shell

    title: "Solvane Demo"
    width: 412
    height: 732
    visible: true
    color: Material.scheme.surface

    Binding {
        target: Material
        property: "seedColor"
        value: "#ff673ab7"
    }

    MyHomePage {
        objectName: "homePage"
        anchors.fill: parent
        pageTitle: "Solvane Demo Home Page"
    }
}
