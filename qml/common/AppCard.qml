import QtQuick
import QtQuick.Controls
import Velkari

// A card: panel fill, 1 px border, radius 8, no elevation, no outer margin.
Frame {
    padding: 0
    background: Rectangle {
        color: Theme.panel
        radius: Theme.radius
        border.width: Theme.borderWidth
        border.color: Theme.border
    }
}
