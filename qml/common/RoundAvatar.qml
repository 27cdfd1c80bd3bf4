import QtQuick
import Velkari.Screens
import Velkari

// A circular avatar of the given `radius`: the photo at `photoUrl` over the
// panel fill, or the fallback icon in the accent colour when there is no
// photo or it fails to load (only the fill shows while it loads). Photos on
// the server's origin are fetched with the session's token.
Rectangle {
    id: avatar
    property string photoUrl
    property string fallbackIcon: "person"
    readonly property bool showsFallback: photoUrl === "" || photo.status === RoundedImage.Error
    readonly property alias photoStatus: photo.status

    radius: 20
    implicitWidth: radius * 2
    implicitHeight: radius * 2
    color: Theme.panel

    RoundedImage {
        id: photo
        anchors.fill: parent
        cornerRadius: width / 2
        source: avatar.photoUrl
        visible: status === RoundedImage.Ready
    }

    Icon {
        anchors.centerIn: parent
        visible: avatar.showsFallback
        name: avatar.fallbackIcon
        size: avatar.radius
        color: Theme.accent
    }
}
