import QtQuick
import QtQuick.Controls
import Velkari

// One destination button: the icon in a pill that lights up when selected,
// the label below.
AbstractButton {
    id: button
    property NavPage destination
    property bool selected: false

    implicitWidth: 72
    implicitHeight: 64
    hoverEnabled: true
    Accessible.role: Accessible.PageTab
    Accessible.name: destination ? destination.label : ""
    checkable: false
    focusPolicy: Qt.StrongFocus

    contentItem: Item {
        Rectangle {
            id: pill
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: label.top
            anchors.bottomMargin: 4
            width: 56
            height: 32
            radius: 16
            color: button.selected ? Theme.navIndicator
                   : button.hovered ? Qt.rgba(1, 1, 1, 0.06) : "transparent"
            Behavior on color { ColorAnimation { duration: Theme.animationMs } }
            FocusRing { control: button; controlRadius: 16 }
            Icon {
                anchors.centerIn: parent
                name: button.destination ? (button.selected ? button.destination.selectedIcon
                                                            : button.destination.icon) : ""
                color: button.selected ? Theme.accent : Theme.dimText
            }
        }
        Label {
            id: label
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 6
            text: button.destination ? button.destination.label : ""
            color: button.selected ? Theme.text : Theme.dimText
            font.pixelSize: Theme.bodySmall
            font.weight: button.selected ? Font.Bold : Font.Medium
        }
    }
}
