import QtQuick
import QtQuick.Controls
import Velkari

// An icon button that runs an asynchronous action: while it runs the icon
// becomes a small spinner and presses do nothing; it stays hoverable so the
// tooltip still shows. A failure shows an error snack. Disabled while `task`
// is null.
ToolButton {
    id: control

    property string iconName
    property var task: null
    property string tooltip
    property color iconColor: Theme.text
    // Whom or what the action is about, for the screen reader ("Daveti kabul et: Proje Ekibi").
    property string target
    readonly property alias busy: runner.busy

    readonly property bool pressable: !busy && typeof task === "function"

    enabled: busy || typeof task === "function"
    implicitWidth: 40
    implicitHeight: 40
    padding: 8

    onClicked: runner.run(task)

    AsyncRunner {
        id: runner
        context: control
    }

    FocusRing { control: control; outset: 0; controlRadius: control.width / 2 }

    ToolTip.visible: (hovered || visualFocus) && tooltip !== ""
    ToolTip.text: tooltip
    ToolTip.delay: 500
    Accessible.name: target !== "" ? tooltip + ": " + target : tooltip

    contentItem: Item {
        implicitWidth: 24
        implicitHeight: 24
        Icon {
            anchors.centerIn: parent
            name: control.iconName
            color: control.iconColor
            opacity: control.pressable ? 1 : 0.38
            visible: !control.busy
        }
        Spinner {
            anchors.centerIn: parent
            width: 18
            height: 18
            strokeWidth: 2
            color: control.iconColor
            visible: control.busy
        }
    }
}
