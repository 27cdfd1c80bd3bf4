import QtQuick
import QtQuick.Controls
import Velkari

// The real-time connection's state: a filled green dot while the hub
// connection is up, an outlined faint one while it is being re-established.
Item {
    id: dot
    property bool connected: false
    readonly property string tip: connected ? "Gerçek zamanlı bağlantı açık" : "Bağlantı yeniden kuruluyor"

    implicitWidth: 12
    implicitHeight: 12
    Accessible.name: tip

    Rectangle {
        objectName: "dotShape"
        anchors.fill: parent
        radius: width / 2
        color: dot.connected ? Theme.liveGreen : "transparent"
        border.width: dot.connected ? 0 : 1.5
        border.color: Theme.faintText
    }

    HoverHandler { id: hover }
    ToolTip.visible: hover.hovered
    ToolTip.text: tip
    ToolTip.delay: 500
}
