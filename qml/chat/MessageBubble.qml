import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velkari

// One message: own messages on the right in the accent colour with black
// text, others on the left in the panel colour with a border and white text;
// at most 560 px wide. Top to bottom: the sender (others' only), the text, the
// attachment and the time. A long press on an own message asks to delete it.
// The row of the first unread message carries the unread separator above it.
Item {
    id: row

    required property var messageId
    required property string content
    required property string timeText
    required property var senderId
    required property string senderLabel
    required property bool isImage
    required property string mediaUrl
    required property string downloadUrl
    required property bool hasAttachment
    required property string fileLabel
    required property bool unreadSeparator

    property var currentUserId: null
    property var deleteAction: null     // function(messageId) returning an Operation
    property var saveAction: null       // function(messageId) returning an Operation
    property bool pictures: true

    readonly property bool own: currentUserId !== null && currentUserId !== undefined
                                && Number(senderId) === Number(currentUserId)
    readonly property real maxBubbleWidth: Math.min(560, width - 32)
    readonly property alias bubble: bubble

    implicitHeight: separator.height + bubble.height

    Loader {
        id: separator
        width: row.width
        height: active ? implicitHeight : 0
        active: row.unreadSeparator
        sourceComponent: Component { UnreadSeparator { } }
    }

    Rectangle {
        id: bubble
        objectName: "bubble"
        x: row.own ? row.width - width - 16 : 16
        y: separator.height
        width: Math.min(row.maxBubbleWidth, column.implicitWidth + 24)
        height: column.implicitHeight + 16
        radius: 12
        color: row.own ? Theme.accent : Theme.panel
        border.width: 1
        border.color: row.own ? Theme.accent : Theme.border

        ColumnLayout {
            id: column
            x: 12
            y: 8
            width: bubble.width - 24
            spacing: 4

            Label {
                objectName: "senderLine"
                visible: !row.own && row.senderLabel !== ""
                text: row.senderLabel
                color: Theme.accent
                font.bold: true
                font.pixelSize: Theme.bodySmall
                elide: Text.ElideRight
                Layout.maximumWidth: row.maxBubbleWidth - 24
            }
            Label {
                objectName: "contentText"
                visible: row.content !== ""
                text: row.content
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: row.own ? Theme.accentContent : Theme.text
                font.pixelSize: 15
                Layout.maximumWidth: row.maxBubbleWidth - 24
                Layout.fillWidth: true
            }
            Loader {
                active: row.hasAttachment
                visible: active
                Layout.maximumWidth: row.maxBubbleWidth - 24
                sourceComponent: Component {
                    MessageAttachment {
                        messageId: row.messageId
                        isImage: row.isImage
                        mediaUrl: row.mediaUrl
                        downloadUrl: row.downloadUrl
                        fileLabel: row.fileLabel
                        maxWidth: row.maxBubbleWidth - 24
                        saveAction: row.saveAction
                        pictures: row.pictures
                    }
                }
            }
            Label {
                objectName: "timeText"
                text: row.timeText
                color: row.own ? Qt.rgba(0, 0, 0, 0.6) : Theme.dimText
                font.pixelSize: 11
            }
        }

        TapHandler {
            // Others' messages ignore long presses.
            enabled: row.own && typeof row.deleteAction === "function"
            onLongPressed: row.deleteAction(row.messageId)
        }
    }
}
