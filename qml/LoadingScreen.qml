import QtQuick
import QtQuick.Controls

// A black page with a centred accent progress indicator.
Rectangle {
    color: Theme.background
    BusyIndicator {
        objectName: "loadingIndicator"
        anchors.centerIn: parent
        running: true
    }
}
