import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Velkari

// A pop-up menu set off from the black page: the surface colour and a border.
Menu {
    id: menu
    Material.background: Theme.surface
    background: Rectangle {
        implicitWidth: 200
        implicitHeight: 40
        color: Theme.surface
        radius: 4
        border.width: Theme.borderWidth
        border.color: Theme.controlBorder
    }
}
