import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velkari
import Velkari.Screens

// The input bar: the picked file's strip (while one is picked, with the
// upload's progress and its cancel while it is sent), then attach, a 1–4 line
// text field, and send (a spinner while the page sends). Enter starts a new
// line unless "Enter ile gönder" is on (then Shift+Enter does); Ctrl+Enter
// always sends. Ctrl+V pastes a picture on the clipboard as the file. Text and
// file stay after a refused or cancelled send.
Rectangle {
    id: composer

    property var conversation: null     // the page's ConversationState
    property var prompts: null
    // Who the message goes to, for the screen reader ("Mesaj: Ayşe").
    property string conversationName
    readonly property bool sending: !!conversation && conversation.sending
    readonly property bool enterToSend: !!conversation && !!conversation.controller
                                        && conversation.controller.preferences.enterToSend
    readonly property alias composerState: composerState
    readonly property alias field: field

    implicitHeight: column.implicitHeight + 16
    color: Theme.background

    ComposerState {
        id: composerState
        conversation: composer.conversation
        prompts: composer.prompts
    }

    Rectangle {
        width: parent.width
        height: 1
        color: Theme.border
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 8
        anchors.topMargin: 9
        spacing: 6

        PickedFileStrip {
            objectName: "pickedStrip"
            Layout.fillWidth: true
            composerState: composerState
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 4

            AsyncIconButton {
                objectName: "attachButton"
                iconName: "attach_file"
                tooltip: "Dosya ekle (Ctrl+V ile resim yapıştır)"
                task: composer.sending ? null : () => composerState.pickFile()
            }

            ScrollView {
                id: fieldScroll
                Layout.fillWidth: true
                // One line at first, growing to four.
                Layout.preferredHeight: Math.min(field.implicitHeight, metrics.height * 4 + field.topPadding
                                                 + field.bottomPadding)
                contentWidth: availableWidth
                TextArea {
                    id: field
                    objectName: "messageField"
                    placeholderText: "Mesaj yaz"
                    // Material's own placeholder grey is 2.4:1 on the page.
                    placeholderTextColor: Theme.dimText
                    Accessible.name: composer.conversationName !== "" ? "Mesaj: " + composer.conversationName : "Mesaj"
                    // Tab moves on (the composer is no trap); Ctrl+Tab belongs to the conversation switch.
                    Keys.onTabPressed: event => {
                        const next = field.nextItemInFocusChain(true)
                        if (next)
                            next.forceActiveFocus(Qt.TabFocusReason)
                    }
                    Keys.onBacktabPressed: event => {
                        const previous = field.nextItemInFocusChain(false)
                        if (previous)
                            previous.forceActiveFocus(Qt.BacktabFocusReason)
                    }
                    wrapMode: TextEdit.Wrap
                    color: Theme.text
                    font.pixelSize: Theme.bodyLarge
                    background: null
                    text: composerState.text
                    onTextChanged: if (text !== composerState.text) composerState.text = text
                    // Enter inserts a line break (TextArea's own behaviour) unless the
                    // preference makes it send. A picture pasted takes the file's place;
                    // any other paste is the field's own.
                    Keys.onPressed: event => {
                        event.accepted = false
                        if (field.preeditText.length > 0)
                            return
                        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                            const ctrl = (event.modifiers & Qt.ControlModifier) !== 0
                            const shift = (event.modifiers & Qt.ShiftModifier) !== 0
                            if (ctrl || (composer.enterToSend && !shift)) {
                                event.accepted = true
                                composerState.send()
                            }
                        } else if (event.matches(StandardKey.Paste) && !composer.sending) {
                            event.accepted = composerState.pastePicture()
                        }
                    }
                    // The usual text menu; its "Yapıştır" pastes as Ctrl+V does.
                    TextFieldMenu {
                        id: fieldMenu
                        objectName: "fieldMenu"
                        pasteAction: () => {
                            if (composer.sending || !composerState.pastePicture())
                                field.paste()
                        }
                        canPasteMore: () => !composer.sending && composerState.canPastePicture()
                    }
                }
            }
            FontMetrics { id: metrics; font: field.font }

            RoundButton {
                id: sendButton
                objectName: "sendButton"
                enabled: !composer.sending
                implicitWidth: 44
                implicitHeight: 44
                ToolTip.visible: hovered || visualFocus
                ToolTip.text: "Gönder (Ctrl+Enter)"
                ToolTip.delay: 500
                Accessible.name: "Gönder"
                Accessible.description: "Ctrl+Enter"
                background: Rectangle {
                    radius: width / 2
                    color: sendButton.enabled ? Theme.accent : Qt.rgba(1, 1, 1, 0.12)
                    FocusRing { control: sendButton; controlRadius: width / 2 }
                }
                contentItem: Item {
                    Icon {
                        anchors.centerIn: parent
                        name: "send"
                        size: 20
                        color: Theme.accentContent
                        visible: !composer.sending
                    }
                    Spinner {
                        objectName: "sendSpinner"
                        anchors.centerIn: parent
                        width: 18
                        height: 18
                        strokeWidth: 2
                        color: Theme.text
                        visible: composer.sending
                    }
                }
                onClicked: composerState.send()
            }
        }
    }
}
