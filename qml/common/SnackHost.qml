import QtQuick
import QtQuick.Controls
import Velkari

// Shows snack bars one after another at the bottom of its parent, each for
// `duration` ms. Put one in a window (property `snackHost`) and reach it with
// AppSnack.show().
Item {
    id: host
    anchors.fill: parent
    z: 10000

    property int duration: 4000
    readonly property bool showing: current !== null
    readonly property string message: current ? current.message : ""
    readonly property bool isError: current ? current.isError : false

    property var current: null
    property var _queue: []

    function show(message, isError) {
        _queue.push({ message: message, isError: isError })
        if (!current)
            _next()
    }

    function dismiss() {
        timer.stop()
        _next()
    }

    function _next() {
        current = _queue.length > 0 ? _queue.shift() : null
        if (current)
            timer.restart()
    }

    Timer {
        id: timer
        interval: host.duration
        onTriggered: host._next()
    }

    Rectangle {
        id: bar
        objectName: "snackBar"
        visible: host.showing
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
        width: Math.min(parent.width - 32, 600)
        height: text.implicitHeight + 28
        radius: 4
        color: host.isError ? Theme.errorFill : Theme.panel
        border.width: host.isError ? 0 : Theme.borderWidth
        border.color: Theme.border

        Label {
            id: text
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            verticalAlignment: Text.AlignVCenter
            text: host.message
            color: Theme.text
            wrapMode: Text.Wrap
            font.pixelSize: Theme.bodyMedium
        }

        MouseArea {
            anchors.fill: parent
            onClicked: host.dismiss()
        }
    }
}
