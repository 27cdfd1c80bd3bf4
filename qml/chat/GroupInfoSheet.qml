pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velkari
import Velkari.Screens

// The group information sheet: a modal panel rising from the bottom of its
// page (pages opened from it, such as a member's chat, go above it). It shows
// the thread as it was when opened; the voice-room rows follow the controller.
Item {
    id: sheet

    property var chatState: null        // the page's GroupChatPageState
    property var calls: null            // the page's ActiveCallState: joins rooms
    property var snapshot: ({})
    readonly property bool opened: visible
    readonly property bool isOwner: !!snapshot.isOwner

    signal openMember(var user)

    visible: false
    z: 10

    function open() {
        snapshot = chatState.sheetSnapshot()
        visible = true
        _step(panel, true)
    }
    function close() {
        if (!visible)
            return
        visible = false
        closed()
    }
    signal closed()

    // While open the keyboard stays on the sheet: Tab and Shift+Tab go round its controls.
    function _inside(item) {
        for (let at = item; at; at = at.parent) {
            if (at === panel)
                return true
        }
        return false
    }
    function _step(from, forward) {
        let item = from
        for (let n = 0; n < 500 && item; ++n) {
            item = item.nextItemInFocusChain(forward)
            if (item && item !== from && _inside(item) && item.visible && item.enabled) {
                item.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
                return
            }
        }
    }
    // Shortcuts, not key handlers: the focused control itself would take Tab first.
    Shortcut {
        sequence: "Tab"
        context: Qt.WindowShortcut
        enabled: sheet.visible
        onActivated: sheet._step(sheet.Window.activeFocusItem || panel, true)
    }
    Shortcut {
        sequence: "Shift+Tab"
        context: Qt.WindowShortcut
        enabled: sheet.visible
        onActivated: sheet._step(sheet.Window.activeFocusItem || panel, false)
    }

    Shortcut {
        sequence: "Escape"
        context: Qt.WindowShortcut
        enabled: sheet.visible
        onActivated: sheet.close()
    }

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.55)
        MouseArea {
            anchors.fill: parent
            onClicked: sheet.close()
        }
    }

    Rectangle {
        id: panel
        objectName: "sheetPanel"
        Accessible.role: Accessible.Dialog
        Accessible.name: "Grup bilgisi"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: Math.min(parent.height * 0.85, content.implicitHeight + 48)
        color: Theme.surface
        radius: 16
        // Square bottom corners.
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 16; color: Theme.surface }
        MouseArea { anchors.fill: parent } // taps inside stay inside

        Flickable {
            anchors.fill: parent
            anchors.topMargin: 24
            anchors.leftMargin: 20
            anchors.rightMargin: 20
            contentHeight: content.implicitHeight + 24
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { }

            ColumnLayout {
                id: content
                width: parent.width
                spacing: 12

                Label {
                    objectName: "sheetTitle"
                    Layout.fillWidth: true
                    text: sheet.snapshot.name || ""
                    color: Theme.text
                    font.pixelSize: Theme.titleLarge
                    elide: Text.ElideRight
                }

                Flow {
                    Layout.fillWidth: true
                    spacing: 8
                    AsyncButton {
                        objectName: "inviteButton"
                        visible: sheet.isOwner
                        label: "Davet"; iconName: "person_add"; variant: AsyncButton.Filled
                        task: () => sheet.chatState.invite()
                    }
                    AsyncButton {
                        objectName: "createRoomButton"
                        visible: sheet.isOwner
                        label: "Sesli oda"; iconName: "mic"; variant: AsyncButton.Outlined
                        task: () => sheet.chatState.createRoom()
                    }
                    AsyncButton {
                        objectName: "leaveButton"
                        visible: !sheet.isOwner
                        label: "Ayrıl"; iconName: "logout"; variant: AsyncButton.Outlined
                        task: () => sheet.chatState.leave()
                    }
                    AsyncButton {
                        objectName: "deleteGroupButton"
                        visible: sheet.isOwner
                        label: "Sil"; iconName: "delete"; variant: AsyncButton.Tonal
                        task: () => sheet.chatState.deleteGroup()
                    }
                }

                SectionTitle { title: "Üyeler"; Layout.fillWidth: true }

                Repeater {
                    model: sheet.snapshot.members || []
                    UserTile {
                        id: tile
                        required property var modelData
                        objectName: "member_" + modelData.user.velkariCode
                        Layout.fillWidth: true
                        user: modelData.user
                        subtitle: modelData.isSelf ? "Sen" : ""
                        tapAction: modelData.isSelf ? null : () => sheet.openMember(tile.modelData.user)
                        trailing: sheet.isOwner && !modelData.isSelf ? removeComponent.createObject(null, {
                            userId: modelData.user.id, target: People.displayLabel(modelData.user) }) : null
                    }
                }

                SectionTitle { title: "Sesli odalar"; Layout.fillWidth: true }

                Label {
                    objectName: "noRooms"
                    visible: (sheet.snapshot.rooms || []).length === 0
                    text: "Oda yok."
                    color: Theme.dimText
                }

                Repeater {
                    model: sheet.snapshot.rooms || []
                    RowLayout {
                        id: roomRow
                        required property var modelData
                        readonly property var roomId: modelData.id
                        readonly property bool inUse: sheet.chatState.roomInUse !== null
                                                      && sheet.chatState.roomInUse !== undefined
                                                      && Number(sheet.chatState.roomInUse) === Number(roomId)
                        objectName: "room_" + modelData.id
                        Layout.fillWidth: true
                        spacing: 12
                        Icon { name: "mic"; color: Theme.accent }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Label {
                                Layout.fillWidth: true
                                text: roomRow.modelData.name
                                color: Theme.text
                                elide: Text.ElideRight
                            }
                            Label {
                                objectName: "participants"
                                Layout.fillWidth: true
                                readonly property bool known: sheet.chatState.participantsRevision >= 0
                                                              && sheet.chatState.hasKnownParticipants(roomRow.roomId)
                                text: sheet.chatState.participantsRevision >= 0
                                      ? sheet.chatState.participantsText(roomRow.roomId) : ""
                                color: known ? Theme.text : Theme.dimText
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                font.pixelSize: Theme.bodySmall
                            }
                        }
                        AsyncIconButton {
                            objectName: "joinButton"
                            iconName: roomRow.inUse ? "call_end" : "call"
                            iconColor: roomRow.inUse ? Theme.errorText : Theme.text
                            tooltip: roomRow.inUse ? "Odadan ayrıl"
                                   : sheet.chatState.hasActiveCall ? "Aktif arama var" : "Sesli odaya katıl"
                            task: roomRow.inUse ? () => sheet.chatState.endCall()
                                : sheet.chatState.hasActiveCall || !sheet.calls ? null
                                : () => { sheet.close(); return sheet.calls.joinRoom(roomRow.modelData) }
                        }
                        AsyncIconButton {
                            objectName: "deleteRoomButton"
                            visible: sheet.isOwner
                            iconName: "delete"
                            tooltip: "Odayı sil"
                            task: () => sheet.chatState.deleteRoom(roomRow.roomId)
                        }
                    }
                }
            }
        }
    }

    Component {
        id: removeComponent
        AsyncIconButton {
            property var userId
            objectName: "removeMember"
            iconName: "person_remove"
            tooltip: "Gruptan çıkar"
            task: () => sheet.chatState.removeMember(userId)
        }
    }
}
