import QtQuick
import QtQuick.Controls
import Velkari

// Unread count as an accent pill; nothing below 1, no cap.
Rectangle {
    id: badge
    property int count: 0

    visible: count > 0
    implicitWidth: visible ? Math.max(implicitHeight, number.implicitWidth + 14) : 0
    implicitHeight: visible ? 22 : 0
    radius: height / 2
    color: Theme.accent

    Label {
        id: number
        anchors.centerIn: parent
        text: badge.count > 0 ? String(badge.count) : ""
        color: Theme.accentContent
        font.pixelSize: Theme.bodySmall
        font.weight: Theme.extraBold
    }
}
