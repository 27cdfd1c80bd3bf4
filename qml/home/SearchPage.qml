pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velkari.Screens
import Velkari

// "Ara": the query field, a thin progress bar while a search runs, and the
// users found, each with the friendship toggle and "Mesaj gönder". The page
// is kept by the shell, so the text and the results stay.
Page {
    id: page
    required property VelkariController controller
    readonly property alias pageState: pageState
    readonly property alias list: list

    background: Rectangle { color: Theme.background }

    // Puts the keyboard into the query field, with its text selected; a page
    // not shown yet does so once it shows.
    function focusQuery() {
        _focusWhenShown = !visible
        if (visible) {
            queryField.forceActiveFocus(Qt.ShortcutFocusReason)
            queryField.selectAll()
        }
    }
    property bool _focusWhenShown: false
    onVisibleChanged: {
        if (visible && _focusWhenShown)
            focusQuery()
    }

    SearchPageState {
        id: pageState
        controller: page.controller
        prompts: PromptsHost { host: page }
    }

    header: AppBar { title: "Kullanıcı ara" }

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        AppTextField {
            id: queryField
            objectName: "queryField"
            Layout.fillWidth: true
            Layout.topMargin: 12
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            label: "Ad, nick veya VELKARI kodu"
            leftPadding: 48
            text: pageState.query
            inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
            onTextEdited: pageState.query = text
            Keys.onDownPressed: list.focusResult(0)
            Icon {
                anchors.left: parent.left
                anchors.leftMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                name: "search"
                color: Theme.dimText
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            implicitHeight: 4
            ProgressBar {
                objectName: "searchProgress"
                anchors.fill: parent
                indeterminate: true
                visible: pageState.searching
            }
        }

        ListView {
            id: list
            objectName: "resultList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            model: pageState.results
            spacing: 8
            bottomMargin: 16
            clip: true
            ScrollBar.vertical: ScrollBar { }

            EmptyState {
                objectName: "searchEmpty"
                x: 16
                y: 24
                width: list.width - 32
                visible: !pageState.searching && list.count === 0
                iconName: "search"
                message: pageState.query.trim().length >= 3 ? "Sonuç bulunamadı." : "Arama için en az 3 karakter yaz."
            }

            // ↓ from the field goes to the first result; ↑/↓ move between results.
            function focusResult(index) {
                if (index < 0 || index >= count)
                    return false
                positionViewAtIndex(index, ListView.Contain)
                const item = itemAtIndex(index)
                if (item)
                    item.forceActiveFocus(Qt.TabFocusReason)
                return !!item
            }

            delegate: UserTile {
                id: tile
                required property int index
                required property var person
                required property string code
                required property bool isFriend
                required property bool busy
                x: 16
                width: list.width - 32
                objectName: "result_" + code
                user: person
                Keys.onDownPressed: list.focusResult(index + 1)
                Keys.onUpPressed: if (!list.focusResult(index - 1)) queryField.forceActiveFocus(Qt.BacktabFocusReason)
                tapAction: () => Navigation.openDirect(page, tile.person)
                trailing: Row {
                    spacing: 0
                    AsyncIconButton {
                        id: friendButton
                        objectName: "friendButton"
                        iconName: tile.isFriend ? "person_remove" : "person_add"
                        tooltip: tile.isFriend ? "Arkadaşlardan çıkar" : "Arkadaş ekle"
                        target: People.displayLabel(tile.person)
                        task: tile.busy && !friendButton.busy ? null : () => pageState.toggleFriend(tile.code)
                    }
                    ToolButton {
                        objectName: "messageButton"
                        implicitWidth: 40
                        implicitHeight: 40
                        padding: 8
                        ToolTip.visible: hovered
                        ToolTip.text: "Mesaj gönder"
                        ToolTip.delay: 500
                        Accessible.name: "Mesaj gönder: " + People.displayLabel(tile.person)
                        contentItem: Icon { name: "chat" }
                        onClicked: Navigation.openDirect(page, tile.person)
                    }
                }
            }
        }
    }
}
