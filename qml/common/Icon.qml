import QtQuick
import Velkari

// A Material icon from the bundled icon font, by its ligature name
// ("search", "chat_bubble_outline", ...), in a size × size box.
Item {
    id: icon
    property string name
    property real size: 24
    property color color: Theme.text

    implicitWidth: size
    implicitHeight: size
    Accessible.ignored: true

    Text {
        anchors.centerIn: parent
        text: icon.name
        color: icon.color
        font.family: Theme.iconFontFamily
        font.pixelSize: icon.size
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
