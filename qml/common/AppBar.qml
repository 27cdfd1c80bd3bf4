import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velkari

// An app bar: black, no elevation, title at the start. Put action buttons
// (AsyncIconButton, ToolButton) in it as children; `leading` goes before the title.
ToolBar {
    id: bar
    property string title
    property Component titleItem: null
    property Component leading: null
    default property alias actions: actionRow.data

    implicitHeight: 56
    leftPadding: leadingLoader.active ? 4 : 16
    rightPadding: 8
    background: Rectangle { color: Theme.background }

    RowLayout {
        anchors.fill: parent
        spacing: 8
        Loader {
            id: leadingLoader
            active: bar.leading !== null
            sourceComponent: bar.leading
        }
        Loader {
            Layout.fillWidth: true
            sourceComponent: bar.titleItem !== null ? bar.titleItem : plainTitle
        }
        Row {
            id: actionRow
            spacing: 0
        }
    }

    Component {
        id: plainTitle
        Label {
            text: bar.title
            color: Theme.text
            elide: Text.ElideRight
            font.pixelSize: Theme.titleLarge
        }
    }
}
