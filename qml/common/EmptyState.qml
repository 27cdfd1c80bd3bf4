import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velkari

// A dimmed icon with a centred, dimmed message below it.
ColumnLayout {
    id: root
    property string iconName
    property string message

    spacing: 12

    Icon {
        Layout.alignment: Qt.AlignHCenter
        name: root.iconName
        size: 48
        color: Theme.faintText
    }
    Label {
        Layout.fillWidth: true
        text: root.message
        color: Theme.dimText
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        font.pixelSize: Theme.bodyMedium
    }
}
