import QtQuick
import QtQuick.Controls
import Velkari

// The handle between the list and the open conversation: drag it, or focus
// it and press ←/→, to change the list's width. `moved` reports the width
// asked for; `released` when a drag or key press is over (to keep it).
Item {
    id: splitter

    property real listWidth: 0
    property real minimum: 0
    property real maximum: 0
    signal moved(real width)
    signal released()

    implicitWidth: 7
    activeFocusOnTab: true
    Accessible.role: Accessible.Slider
    Accessible.name: "Liste genişliği"
    Accessible.description: "Sol ve sağ ok tuşlarıyla değişir"
    Accessible.focusable: true

    function _ask(width) {
        splitter.moved(Math.max(minimum, Math.min(maximum, width)))
    }

    Keys.onLeftPressed: { _ask(listWidth - 24); released() }
    Keys.onRightPressed: { _ask(listWidth + 24); released() }

    Rectangle {
        anchors.horizontalCenter: parent.horizontalCenter
        width: splitter.activeFocus || dragArea.containsMouse || dragArea.pressed ? 3 : 1
        height: parent.height
        color: splitter.activeFocus ? Theme.focusRing
               : dragArea.containsMouse || dragArea.pressed ? Theme.accent : Theme.border
    }

    MouseArea {
        id: dragArea
        anchors.fill: parent
        anchors.leftMargin: -3
        anchors.rightMargin: -3
        hoverEnabled: true
        cursorShape: Qt.SplitHCursor
        property real startX: 0
        property real startWidth: 0
        onPressed: mouse => {
            startX = mapToItem(null, mouse.x, 0).x
            startWidth = splitter.listWidth
        }
        onPositionChanged: mouse => {
            if (pressed)
                splitter._ask(startWidth + mapToItem(null, mouse.x, 0).x - startX)
        }
        onReleased: splitter.released()
    }
}
