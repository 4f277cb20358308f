import QtQuick
import QtQuick.Controls

// A button of the update dialog in the application's Controls style, which Return and Enter press
// too, as a dialog's buttons are pressed on the desktop (the styles press buttons on Space only).
Button {
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
}
