import QtQuick
import QtQuick.Controls
import Velkari

// Files dragged over a conversation: a highlight while they hover; on the
// drop the composer picks the first one that can be read and says what it
// refused. Nothing is taken while a message is being sent.
DropArea {
    id: area

    property var composerState: null
    property bool sending: false

    enabled: !!composerState && !sending

    onEntered: drag => { drag.accepted = drag.hasUrls }
    onDropped: drop => {
        if (!drop.hasUrls)
            return
        drop.accept(Qt.CopyAction)
        area.composerState.dropFiles(drop.urls)
    }

    Rectangle {
        objectName: "dropHighlight"
        anchors.fill: parent
        anchors.margins: 8
        visible: area.containsDrag
        radius: Theme.radius
        // Dark enough that the hint reads over the bubbles, tinted with the accent.
        color: Qt.rgba(0.1, 0.05, 0, 0.88)
        border.color: Theme.accent
        border.width: 2

        Column {
            anchors.centerIn: parent
            spacing: 8
            Icon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "file_upload"
                size: 40
                color: Theme.accent
            }
            Label {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Dosyayı eklemek için bırak"
                color: Theme.text
                font.pixelSize: Theme.titleMedium
            }
        }
    }
}
