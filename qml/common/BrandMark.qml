import QtQuick
import Velkari.Screens
import Velkari

// The brand image with rounded corners; an accent square with a forum icon
// when the image cannot be loaded.
Item {
    id: mark
    property real size: 42
    property url source: Qt.resolvedUrl("../assets/icon.png")
    readonly property bool fallback: image.status === RoundedImage.Error || image.status === RoundedImage.Null

    implicitWidth: size
    implicitHeight: size

    RoundedImage {
        id: image
        anchors.fill: parent
        source: mark.source
        cornerRadius: mark.size * 0.22
        visible: !mark.fallback
    }

    Rectangle {
        anchors.fill: parent
        visible: mark.fallback
        radius: mark.size * 0.22
        color: Theme.accent
        Icon {
            anchors.centerIn: parent
            name: "forum"
            size: mark.size * 0.58
            color: Theme.accentContent
        }
    }
}
