import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velkari
import Velkari.Screens

// The conversation with one partner: the partner in the title, the call
// button and the social menu; below, the blocked banner, the messages and the
// composer. The flows live in DirectChatPageState.
Page {
    id: page

    property var user: null   // the partner, as the opener knew it
    readonly property string routeName: user && user.velkariCode ? "direct:" + user.velkariCode : ""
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
    readonly property alias callBar: callBar

    background: Rectangle { color: Theme.background }

    DirectChatPageState {
        id: chatState
        controller: page.controller
        partner: page.user
        prompts: PromptsHost { host: page }
    }

    // Calls with the partner; the call page opens once the call is up.
    ActiveCallState {
        id: calls
        controller: page.controller
        onCallPageWanted: CallPages.openActiveCallPage(page)
    }

    // Back on top (a page opened above was closed): this is the open conversation again.
    StackView.onActivated: {
        chatState.activate()
        focusComposer()
    }

    BackShortcut { page: page }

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
                AuthAvatar { user: chatState.shownPartner; radius: 18 }
                Label {
                    objectName: "titleLabel"
                    Layout.fillWidth: true
                    text: People.displayLabel(chatState.shownPartner)
                    color: Theme.text
                    elide: Text.ElideRight
                    font.pixelSize: Theme.titleMedium
                    font.weight: Font.Medium
                }
            }
        }

        AsyncIconButton {
            id: callButton
            objectName: "callButton"
            readonly property int mode: chatState.callMode
            iconName: mode === DirectChatPageState.EndCall ? "call_end" : "call"
            iconColor: mode === DirectChatPageState.EndCall ? Theme.errorText : Theme.text
            tooltip: mode === DirectChatPageState.EndCall ? "Aramayı kapat"
                   : mode === DirectChatPageState.OtherCall ? "Aktif arama var" : "Sesli ara"
            task: mode === DirectChatPageState.EndCall ? () => chatState.endCall()
                : mode === DirectChatPageState.Available ? () => calls.startDirectCall(chatState.shownPartner)
                : null
        }

        ToolButton {
            id: menuButton
            objectName: "menuButton"
            enabled: !chatState.menuBusy
            Accessible.name: "Menü: " + People.displayLabel(chatState.shownPartner)
            ToolTip.visible: hovered || visualFocus
            ToolTip.text: "Menü"
            ToolTip.delay: 500
            FocusRing { control: menuButton; outset: 0; controlRadius: width / 2 }
            contentItem: Icon { name: "more_vert"; opacity: menuButton.enabled ? 1 : 0.38 }
            // Built on the first press, then kept: most visits never open it,
            // and a menu costs an opening a few milliseconds.
            property Menu menu: null
            onClicked: {
                if (!menu)
                    menu = menuComponent.createObject(menuButton)
                menu.open()
            }

            Component {
                id: menuComponent
                AppMenu {
                    objectName: "partnerMenu"
                    y: menuButton.height
                    Repeater {
                        model: chatState.menuEntries
                        MenuItem {
                            required property var modelData
                            objectName: "menu_" + modelData.value
                            text: modelData.label
                            onTriggered: chatState.menu(modelData.value)
                        }
                    }
                }
            }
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

        Rectangle {
            objectName: "blockedBanner"
            Layout.fillWidth: true
            visible: chatState.blocked
            implicitHeight: bannerText.implicitHeight + 20
            color: Theme.tonal
            Label {
                id: bannerText
                anchors.fill: parent
                anchors.margins: 10
                anchors.leftMargin: 16
                text: "Bu konuşmada engel var. Mesaj gönderimi kısıtlı olabilir."
                color: Theme.tonalContent
                wrapMode: Text.Wrap
                verticalAlignment: Text.AlignVCenter
            }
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
            conversationName: People.displayLabel(chatState.shownPartner)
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
}
