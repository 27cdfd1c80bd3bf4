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
    StackView.onActivated: chatState.activate()

    BackShortcut { page: page }

    header: AppBar {
        leading: Component {
            ToolButton {
                objectName: "backButton"
                Accessible.name: "Geri"
                contentItem: Icon { name: "arrow_back" }
                onClicked: Navigation.back(page)
            }
        }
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
            Accessible.name: "Menü"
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
                Menu {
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
        }
    }

    ChatDropArea {
        id: dropArea
        objectName: "chatDropArea"
        anchors.fill: parent
        composerState: composer.composerState
        sending: composer.sending
    }
}
