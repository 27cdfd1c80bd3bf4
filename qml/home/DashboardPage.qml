import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velkari.Screens
import Velkari

// "Sohbetler": the counters, the controller's error, the invitations and the
// "Kişiler" and "Gruplarım" sections in one lazy list whose rows the page
// state changes in place; the connection dot, "Yenile", pull-to-refresh and
// the "Grup" button that opens "Yeni grup".
Page {
    id: page
    required property VelkariController controller
    readonly property alias pageState: pageState
    readonly property alias list: list
    readonly property bool connected: !!controller && !!controller.realtime && controller.realtime.connected
    // The "Yeni grup" dialog while it is open.
    property NewGroupDialog lastDialog: null

    background: Rectangle { color: Theme.background }

    DashboardPageState {
        id: pageState
        controller: page.controller
        prompts: PromptsHost { id: prompts; host: page }
    }

    function openNewGroup() {
        const dialog = newGroupDialog.createObject(page, { pageState: pageState, prompts: prompts })
        lastDialog = dialog
        dialog.open()
        return dialog
    }

    header: AppBar {
        titleItem: Component {
            RowLayout {
                spacing: 10
                BrandMark { size: 28 }
                Label {
                    text: "Velkari"
                    color: Theme.text
                    font.pixelSize: Theme.titleLarge
                    font.weight: Font.Bold
                }
                ConnectionDot {
                    objectName: "connectionDot"
                    connected: page.connected
                }
                Item { Layout.fillWidth: true }
            }
        }
        AsyncIconButton {
            objectName: "refreshButton"
            iconName: "refresh"
            tooltip: "Yenile"
            task: () => pageState.refresh()
        }
    }

    ListView {
        id: list
        objectName: "dashboardList"
        anchors.fill: parent
        model: pageState.rows
        spacing: 8
        topMargin: 12
        bottomMargin: 96 // room for the "Grup" button
        clip: true
        boundsBehavior: Flickable.DragOverBounds
        // Rows scrolled out are kept for the rows scrolled in: a tile that
        // changes its record costs far less than one made anew.
        reuseItems: true
        ScrollBar.vertical: ScrollBar { }

        // Pulled down past this and let go: a refresh.
        readonly property real pull: Math.max(0, originY - topMargin - contentY)
        property QtObject pullRefresh: null
        onDragEnded: if (pull > 64 && !(pullRefresh && pullRefresh.running)) pullRefresh = pageState.refresh()

        delegate: DashboardRow {
            width: list.width
            pageState: page.pageState
            context: page
        }
    }

    Spinner {
        objectName: "pullIndicator"
        anchors.horizontalCenter: parent.horizontalCenter
        y: Math.min(list.pull, 72) - height / 2 + 8
        width: 28
        height: 28
        strokeWidth: 2.5
        visible: list.pull > 8 || (!!list.pullRefresh && list.pullRefresh.running)
    }

    Button {
        id: groupButton
        objectName: "newGroupButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        implicitHeight: 56
        leftPadding: 16
        rightPadding: 20
        Accessible.name: "Grup"
        onClicked: page.openNewGroup()
        contentItem: RowLayout {
            spacing: 10
            Icon { name: "group_add"; color: Theme.accentContent }
            Label {
                text: "Grup"
                color: Theme.accentContent
                font.pixelSize: Theme.labelLarge
                font.weight: Font.Medium
            }
        }
        background: Rectangle {
            radius: 16
            color: Theme.accent
            Rectangle {
                anchors.fill: parent
                radius: parent.radius
                color: Theme.accentContent
                opacity: groupButton.pressed ? 0.12 : groupButton.hovered ? 0.08 : 0
            }
        }
    }

    Component {
        id: newGroupDialog
        NewGroupDialog { }
    }
}
