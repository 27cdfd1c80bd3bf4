import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velkari
import Velkari.Screens

// One message: own messages on the right in the accent colour with black
// text, others on the left in the panel colour with a border and white text;
// at most 560 px wide. Top to bottom: the sender (others' only), the text, the
// attachment and the time (the full date and time as its tooltip). A long
// press on an own message asks to delete it. Above the bubble: the day's line
// on a day's first message, the unread separator on the first unread one.
// Messages of one sender within five minutes form a group: closer together,
// the sender line (and in group chats the avatar) only on the first.
Item {
    id: row

    required property int index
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
    required property string dateSeparator
    required property bool continuesGroup
    required property bool senderShown
    required property var message

    property var currentUserId: null
    property var deleteAction: null     // function(messageId) returning an Operation
    property var saveAction: null       // function(messageId) returning an Operation
    property var viewAction: null       // function(messageId, mediaUrl, label): the picture viewer
    property bool pictures: true
    property bool avatars: false        // group chats: the sender's avatar beside a group's first message

    readonly property bool own: currentUserId !== null && currentUserId !== undefined
                                && Number(senderId) === Number(currentUserId)
    readonly property real avatarSpace: avatars && !own ? 40 : 0
    readonly property real maxBubbleWidth: Math.min(560, width - 32 - avatarSpace)
    readonly property alias bubble: bubble
    readonly property real topGap: continuesGroup ? 2 : 8
    // The part of the text the user selected ("" for none).
    readonly property string selectedText: edit ? edit.selectedText : ""
    // The pointer has been over this message: its text is selectable from now on.
    property bool live: false
    property TextEdit edit: null
    readonly property Item contentText: edit ? edit : plainLabel
    onLiveChanged: if (live && content !== "" && !edit) edit = selectableText.createObject(plainLabel)
    readonly property alias timeLabel: timeLabel
    readonly property bool linked: content !== "" && MessageText.hasLinks(content)
    readonly property color textColor: own ? Theme.accentContent : Theme.text
    readonly property color linkColor: own ? Theme.accentContent : Theme.accent

    // The link at `at` (a point in the bubble), "" for none.
    function linkAt(at) {
        if (!contentText)
            return ""
        const inText = bubble.mapToItem(contentText, at.x, at.y)
        return contentText.linkAt(inText.x, inText.y)
    }

    Accessible.role: Accessible.ListItem
    Accessible.name: (own ? "Sen" : senderLabel) + (own || senderLabel !== "" ? ": " : "")
                     + (content !== "" ? content : "") + (hasAttachment ? (content !== "" ? ", " : "") + "ek: " + fileLabel : "")
                     + ", " + timeText

    // The day's line, the unread line and the sender's avatar come in one
    // loader: most rows have none of them.
    readonly property real aboveHeight: decorations.active ? decorations.implicitHeight : 0
    implicitHeight: aboveHeight + topGap + bubble.height

    Loader {
        id: decorations
        width: row.width
        active: row.dateSeparator !== "" || row.unreadSeparator || (row.avatars && !row.own && row.senderShown)
        sourceComponent: Component {
            Item {
                readonly property real aboveHeight: dateLine.height + separator.height
                implicitHeight: aboveHeight
                Loader {
                    id: dateLine
                    width: parent.width
                    height: active ? implicitHeight : 0
                    active: row.dateSeparator !== ""
                    sourceComponent: Component { DateSeparator { text: row.dateSeparator } }
                }
                Loader {
                    id: separator
                    y: dateLine.height
                    width: parent.width
                    height: active ? implicitHeight : 0
                    active: row.unreadSeparator
                    sourceComponent: Component { UnreadSeparator { } }
                }
                Loader {
                    active: row.avatars && !row.own && row.senderShown
                    x: 16
                    y: parent.aboveHeight + row.topGap
                    sourceComponent: Component {
                        AuthAvatar {
                            objectName: "senderAvatar"
                            user: row.message ? row.message.sender : null
                            radius: 15
                        }
                    }
                }
            }
        }
    }

    Rectangle {
        id: bubble
        objectName: "bubble"
        x: row.own ? row.width - width - 16 : 16 + row.avatarSpace
        y: row.aboveHeight + row.topGap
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
                visible: !row.own && row.senderShown
                text: row.senderLabel
                color: Theme.accent
                font.bold: true
                font.pixelSize: Theme.bodySmall
                elide: Text.ElideRight
                Layout.maximumWidth: row.maxBubbleWidth - 24
            }
            // A plain label until the pointer first comes over the message
            // (`live`): then a selectable text is laid over it and the label
            // only keeps its place, at the selectable text's size. Built only
            // then: a selectable text costs a bubble about twice as much, and
            // most bubbles are only scrolled past.
            Label {
                id: plainLabel
                objectName: row.edit ? "contentPlaceholder" : "contentText"
                readonly property string selectedText: ""
                visible: row.content !== ""
                text: row.linked ? MessageText.richText(row.content, row.linkColor) : row.content
                textFormat: row.linked ? Text.RichText : Text.PlainText
                wrapMode: Text.Wrap
                color: row.edit ? "transparent" : row.textColor
                font.pixelSize: 15
                Accessible.ignored: true    // the bubble reads it
                Layout.maximumWidth: row.maxBubbleWidth - 24
                Layout.fillWidth: true
                Layout.preferredWidth: row.edit ? row.edit.implicitWidth : -1
                Layout.preferredHeight: row.edit ? row.edit.implicitHeight : -1
                onLinkActivated: link => MessageText.open(link)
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
                        viewAction: row.viewAction
                        pictures: row.pictures
                    }
                }
            }
            // The list shows the full date and time over it.
            Label {
                id: timeLabel
                objectName: "timeText"
                text: row.timeText
                // 5.3:1 on the accent (0.6 black gave 3.9:1).
                color: row.own ? Qt.rgba(0, 0, 0, 0.75) : Theme.dimText
                font.pixelSize: 11
            }
        }

        TapHandler {
            // Others' messages ignore long presses.
            enabled: row.own && typeof row.deleteAction === "function"
            onLongPressed: row.deleteAction(row.messageId)
        }
    }

    // Selectable: a mouse drag selects (it keeps the pointer from the list,
    // whose wheel still scrolls), Ctrl+C copies the selection. The rich text
    // is made by MessageText from the escaped message: only its http, https
    // and mailto addresses are links, each showing its address; the pointer
    // over one shows where it goes.
    Component {
        id: selectableText
        TextEdit {
            id: edit
            objectName: "contentText"
            anchors.fill: parent
            text: MessageText.richText(row.content, row.linkColor)
            textFormat: TextEdit.RichText
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            color: row.textColor
            selectionColor: row.own ? Theme.accentContent : Theme.accent
            selectedTextColor: row.own ? Theme.accent : Theme.accentContent
            font.family: Theme.fontFamily
            font.pixelSize: 15
            Accessible.ignored: true    // the bubble reads it
            // A read-only text takes no focus on a press: a selection brings
            // it, so Ctrl+C reaches it; it is the list's focus on that message.
            onSelectedTextChanged: if (selectedText !== "" && !activeFocus) forceActiveFocus(Qt.MouseFocusReason)
            onActiveFocusChanged: if (activeFocus && row.ListView.view) row.ListView.view.currentIndex = row.index
            Keys.onPressed: event => {
                if (event.matches(StandardKey.Copy) && selectedText !== "") {
                    event.accepted = true
                    copy()
                }
            }
            onLinkActivated: link => MessageText.open(link)
            ToolTip.visible: hoveredLink !== ""
            ToolTip.text: hoveredLink
            HoverHandler {
                cursorShape: edit.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.IBeamCursor
            }
            // The text takes the presses: the long press is heard here too.
            TapHandler {
                enabled: row.own && typeof row.deleteAction === "function"
                onLongPressed: row.deleteAction(row.messageId)
            }
        }
    }

}
