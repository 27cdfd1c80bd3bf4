import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velkari
import Velkari.Screens

// The conversation of one group: the group in the title and its information
// sheet, the messages and the composer. The flows live in GroupChatPageState.
Page {
    id: page

    property var group: null   // the group, as the opener knew it
    readonly property string routeName: group && group.id !== undefined ? "group:" + group.id : ""
    // Handed over by Navigation from the window that shows the page.
    required property VelkariController controller
    // Shown in the home shell's conversation pane rather than pushed: no back button, no call bar of its own.
    property bool embedded: false
    // "direct/<code>" or "group/<id>" once the conversation is known.
    readonly property string conversationKey: chatState.draftKey
    readonly property alias chatState: chatState
    readonly property alias messageList: messageList
    readonly property alias composer: composer
    readonly property alias dropArea: dropArea
    readonly property alias sheet: sheet
    readonly property alias callBar: callBar
    property bool _closing: false

    background: Rectangle { color: Theme.background }

    GroupChatPageState {
        id: chatState
        controller: page.controller
        group: page.group
        prompts: PromptsHost { host: page }
        // Left or deleted: this sheet and this page go, whatever lies above them.
        onCloseRequested: page._close()
    }

    // Voice rooms joined from the sheet; the call page opens once the room is joined.
    ActiveCallState {
        id: calls
        controller: page.controller
        onCallPageWanted: CallPages.openActiveCallPage(page)
    }

    function _close() {
        sheet.close()
        const shell = page.embedded ? Navigation.paneShell(page) : null
        if (shell) {
            shell.conversationPane.close()
            return
        }
        _closing = true
        const stack = page.StackView.view
        if (stack && stack.currentItem === page)
            stack.pop()
    }

    // Escape closes the sheet first, then the page.
    BackShortcut { page: page; held: sheet.opened }

    StackView.onActivated: {
        if (_closing)
            Qt.callLater(_close)
        else {
            chatState.activate()
            focusComposer()
        }
    }

    function focusComposer() {
        composer.field.forceActiveFocus()
    }

    Component {
        id: backButton
        ToolButton {
            id: back
            objectName: "backButton"
            Accessible.name: "Geri"
            ToolTip.visible: hovered || visualFocus
            ToolTip.text: "Geri (Esc)"
            ToolTip.delay: 500
            contentItem: Icon { name: "arrow_back" }
            onClicked: Navigation.back(page)
            FocusRing { control: back; outset: 0; controlRadius: width / 2 }
        }
    }

    header: AppBar {
        leading: page.embedded ? null : backButton
        titleItem: Component {
            RowLayout {
                spacing: 10
                GroupAvatar { group: chatState.shownGroup; radius: 18 }
                Label {
                    objectName: "titleLabel"
                    Layout.fillWidth: true
                    text: chatState.shownGroup.name
                    color: Theme.text
                    elide: Text.ElideRight
                    font.pixelSize: Theme.titleMedium
                    font.weight: Font.Medium
                }
            }
        }

        AsyncIconButton {
            objectName: "infoButton"
            iconName: "info"
            tooltip: "Grup bilgisi"
            task: () => { if (chatState.hasThread) sheet.open() }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ActiveCallInlineBar {
            id: callBar
            Layout.fillWidth: true
            controller: page.controller
            // Embedded, the shell's bar above the list shows the call.
            visible: !page.embedded && callState.hasCall
        }

        ProgressBar {
            objectName: "loadingBar"
            Layout.fillWidth: true
            visible: chatState.loading
            indeterminate: true
        }

        MessageList {
            id: messageList
            Layout.fillWidth: true
            Layout.fillHeight: true
            model: chatState.messages
            canLoadMore: chatState.canLoadMore
            loadError: chatState.loadError
            retry: () => chatState.retry()
            loadMore: () => chatState.loadMore()
            currentUserId: page.controller ? page.controller.currentUserId : null
            deleteAction: id => chatState.confirmDelete(id)
            saveAction: id => chatState.saveAttachment(id)
        }

        Composer {
            id: composer
            Layout.fillWidth: true
            conversation: chatState
            prompts: chatState.prompts
            conversationName: chatState.shownGroup.name
        }
    }

    // The messages scroll by keys while this page is the one shown.
    MessageScrollKeys {
        list: messageList
        active: page.visible && (page.embedded || page.StackView.status === StackView.Active)
    }

    ChatDropArea {
        id: dropArea
        objectName: "chatDropArea"
        anchors.fill: parent
        composerState: composer.composerState
        sending: composer.sending
    }

    GroupInfoSheet {
        id: sheet
        objectName: "groupInfoSheet"
        anchors.fill: parent
        chatState: chatState
        calls: calls
        onOpenMember: user => Navigation.openDirect(page, user)
        onClosed: page.focusComposer()
    }
}
