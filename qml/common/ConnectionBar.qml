import QtQuick
import QtQuick.Controls
import Velkari
import Velkari.Screens

// A slim bar above the pages while the hub connection is away, gone as soon
// as it is back: the hollow dot alone is easy to miss.
Rectangle {
    id: bar

    property VelkariController controller: null
    // Signed in with the home shell shown; signed out nothing is connected anyway.
    property bool active: false

    readonly property bool away: active && !!controller && !!controller.realtime && !controller.realtime.connected
    // Raised a moment after the hub went, so the first connect after a sign-in does not flash it.
    property bool shown: false

    objectName: "connectionBar"
    implicitHeight: shown ? label.implicitHeight + 8 : 0
    height: implicitHeight
    visible: shown
    color: Theme.tonal
    Accessible.role: Accessible.AlertMessage
    Accessible.name: label.text

    onAwayChanged: {
        if (away)
            raise.restart()
        else {
            raise.stop()
            shown = false
        }
    }
    Component.onCompleted: if (away) raise.restart()

    Timer {
        id: raise
        interval: 1500
        onTriggered: bar.shown = bar.away
    }

    Label {
        id: label
        anchors.centerIn: parent
        text: "Bağlantı yok, yeniden bağlanılıyor…"
        color: Theme.tonalContent
        font.pixelSize: Theme.bodySmall
    }
}
