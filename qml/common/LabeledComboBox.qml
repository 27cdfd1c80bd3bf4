import QtQuick
import QtQuick.Controls
import Velkari

// A drop-down in the look of AppTextField: panel fill, its label above the
// chosen entry, an accent border while focused or open.
ComboBox {
    id: box
    property string label

    implicitHeight: 58
    // The style's insets would make the box lower than the fields beside it.
    topInset: 0
    bottomInset: 0
    font.pixelSize: Theme.bodyLarge
    Accessible.name: label

    contentItem: Item {
        implicitWidth: 120
        Label {
            x: 14
            y: 8
            text: box.label
            color: box.activeFocus || box.popup.visible ? Theme.accent : Theme.dimText
            font.pixelSize: Theme.bodySmall
        }
        Label {
            x: 14
            y: 26
            width: parent.width - 14
            text: box.displayText
            color: Theme.text
            font: box.font
            elide: Text.ElideRight
        }
    }

    indicator: Icon {
        x: box.width - width - 10
        y: (box.height - height) / 2
        name: box.popup.visible ? "arrow_drop_up" : "arrow_drop_down"
        color: Theme.dimText
    }

    background: Rectangle {
        color: Theme.panel
        radius: Theme.radius
        border.width: box.activeFocus || box.popup.visible ? Theme.focusBorderWidth : Theme.borderWidth
        border.color: box.activeFocus || box.popup.visible ? Theme.accent : Theme.controlBorder
    }
}
