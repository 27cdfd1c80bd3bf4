import QtQuick
import Velkari

// A 1 px divider in the border colour; vertical when `vertical` is set.
Rectangle {
    property bool vertical: false
    implicitWidth: vertical ? 1 : 0
    implicitHeight: vertical ? 0 : 1
    color: Theme.border
}
