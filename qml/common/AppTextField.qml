import QtQuick
import QtQuick.Controls
import Velkari

// A filled text field with its label above the text: panel fill, radius 8,
// 1 px border that turns into a 1.4 px accent border while focused. A right
// click, the Menu key or Shift+F10 opens the usual text menu (TextFieldMenu).
TextField {
    id: field
    property string label

    placeholderText: ""
    placeholderTextColor: Theme.dimText
    color: Theme.text
    font.pixelSize: Theme.bodyLarge
    selectByMouse: true
    leftPadding: 14
    rightPadding: 14
    topPadding: label !== "" ? 26 : 14
    bottomPadding: 10
    implicitHeight: label !== "" ? 58 : 48
    Accessible.name: label
    // Qt 6.4 hands the screen reader no name at all for a field marked as a
    // password, though the name is the label, never the text. The field is
    // still announced as a password field: that follows its echo mode.
    Accessible.onPasswordEditChanged: if (Accessible.passwordEdit) Accessible.passwordEdit = false
    readonly property alias contextMenu: contextMenu

    TextFieldMenu { id: contextMenu }

    background: Rectangle {
        color: Theme.panel
        radius: Theme.radius
        border.width: field.activeFocus ? Theme.focusBorderWidth : Theme.borderWidth
        border.color: field.activeFocus ? Theme.accent : Theme.controlBorder

        Label {
            visible: field.label !== ""
            x: field.leftPadding
            y: 8
            text: field.label
            color: field.activeFocus ? Theme.accent : Theme.dimText
            font.pixelSize: Theme.bodySmall
        }
    }
}
