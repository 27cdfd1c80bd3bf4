import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velkari

// The wide layout's navigation: black, brand mark on top, then every
// destination with icon and label.
Rectangle {
    id: rail
    property var destinations: []
    property int currentIndex: 0
    signal selected(int index)

    // The button of destination `index`, or null.
    function buttonAt(index) {
        return buttons.itemAt(index)
    }

    implicitWidth: 88
    color: Theme.background

    ColumnLayout {
        anchors.fill: parent
        anchors.topMargin: 16
        spacing: 12

        BrandMark {
            Layout.alignment: Qt.AlignHCenter
            Layout.bottomMargin: 12
            size: 42
        }

        Repeater {
            id: buttons
            model: rail.destinations
            delegate: NavButton {
                required property var modelData
                required property int index
                Layout.alignment: Qt.AlignHCenter
                objectName: "rail_" + modelData.label
                destination: modelData
                selected: index === rail.currentIndex
                onClicked: rail.selected(index)
            }
        }

        Item { Layout.fillHeight: true }
    }
}
