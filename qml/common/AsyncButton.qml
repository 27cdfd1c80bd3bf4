import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velkari

// A labelled button with an icon that runs an asynchronous action: while it
// runs the icon becomes a small spinner, the label reads "Yükleniyor" and the
// button is disabled; a failure shows an error snack. Disabled as well while
// `task` is null.
//   task: a function returning an Operation, a promise or nothing.
Button {
    id: control

    enum Variant { Filled, Tonal, Outlined, Text }

    property string label
    property string iconName
    property var task: null
    property int variant: AsyncButton.Filled
    readonly property alias busy: runner.busy
    readonly property bool pressable: !busy && typeof task === "function"

    readonly property color contentColor: {
        switch (variant) {
        case AsyncButton.Filled: return Theme.accentContent
        case AsyncButton.Tonal: return Theme.tonalContent
        case AsyncButton.Outlined: return Theme.text
        default: return Theme.accent
        }
    }

    text: busy ? "Yükleniyor" : label
    enabled: pressable
    font.family: Theme.fontFamily
    font.pixelSize: Theme.labelLarge
    font.weight: Font.Medium
    font.capitalization: Font.MixedCase
    leftPadding: variant === AsyncButton.Text ? 12 : 20
    rightPadding: leftPadding + 4
    topPadding: 0
    bottomPadding: 0
    implicitHeight: variant === AsyncButton.Outlined ? 46 : 44
    implicitWidth: Math.max(44, implicitContentWidth + leftPadding + rightPadding)

    onClicked: runner.run(task)

    AsyncRunner {
        id: runner
        context: control
    }

    contentItem: RowLayout {
        spacing: 8
        opacity: control.enabled || control.busy ? 1 : 0.38
        Item {
            implicitWidth: 18
            implicitHeight: 18
            visible: control.busy || control.iconName !== ""
            Icon {
                anchors.centerIn: parent
                name: control.iconName
                size: 18
                color: control.contentColor
                visible: !control.busy
            }
            Spinner {
                anchors.fill: parent
                strokeWidth: 2
                color: control.contentColor
                visible: control.busy
            }
        }
        Label {
            Layout.fillWidth: true
            text: control.text
            font: control.font
            color: control.contentColor
            elide: Text.ElideRight
            maximumLineCount: 1
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }

    background: Rectangle {
        radius: Theme.radius
        implicitHeight: control.implicitHeight
        color: {
            const base = control.variant === AsyncButton.Filled ? Theme.accent
                       : control.variant === AsyncButton.Tonal ? Theme.tonal : "transparent"
            if (!control.enabled && !control.busy && base !== "transparent")
                return Qt.rgba(1, 1, 1, 0.12)
            return base
        }
        border.width: control.variant === AsyncButton.Outlined ? Theme.borderWidth : 0
        border.color: Theme.controlBorder
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: control.contentColor
            opacity: control.pressed ? 0.12 : control.hovered ? 0.08 : 0
        }
        FocusRing { control: control }
    }
}
