import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velkari

// The narrow layout's navigation: a black bar with the destinations sharing the width.
Rectangle {
    id: bar
    property var destinations: []
    property int currentIndex: 0
    signal selected(int index)

    implicitHeight: 80
    color: Theme.background

    Rectangle {
        anchors.top: parent.top
        width: parent.width
        height: 1
        color: Theme.border
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0
        Repeater {
            model: bar.destinations
            delegate: NavButton {
                required property var modelData
                required property int index
                Layout.fillWidth: true
                Layout.fillHeight: true
                objectName: "bar_" + modelData.label
                destination: modelData
                selected: index === bar.currentIndex
                onClicked: bar.selected(index)
            }
        }
    }
}
