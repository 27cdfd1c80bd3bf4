import QtQuick
import QtQuick.Controls
import Velkari.Screens
import Velkari

// One row of the dashboard list; its kind (a DashboardRowModel role) picks
// what it shows: the counters, the error, the invitations' title or a tile,
// a section header or its empty state, a contact or a group.
Item {
    id: row
    property DashboardPageState pageState: null
    // Where chats open from (the page).
    property Item context: null
    required property int index
    required property string kind
    required property string key
    required property var user
    required property var group
    required property int invitationId
    required property var expiresAt
    required property bool busy
    required property int unread
    required property int unreadTotal
    required property int contactCount
    required property int groupCount
    required property bool expanded
    required property string message
    required property string preview
    required property string previewTime
    readonly property Item content: shown.item
    // Rows the keyboard stops at; ↑/↓ go from one to the next, Tab through their controls.
    readonly property bool interactive: ["invitation", "contactsSection", "contact", "groupsSection", "group"]
                                        .indexOf(kind) >= 0
    readonly property Item firstControl: !content ? null : kind === "invitation" ? content.declineControl : content
    readonly property Item lastControl: !content ? null : kind === "invitation" ? content.acceptControl : content

    // The list builds rows in any order and reuses them, so the focus chain
    // does not follow the rows: the page moves the focus by row index instead.
    Keys.onUpPressed: row.context.focusRow(row.index, -1, false)
    Keys.onDownPressed: row.context.focusRow(row.index, 1, false)

    implicitHeight: shown.item ? shown.item.implicitHeight : 0
    height: implicitHeight

    // The list reuses rows scrolled out of view. Contact and group tiles
    // show only their record and take the next one as they are; anything
    // else (an invitation's running answer) is made anew.
    ListView.onPooled: if (kind !== "contact" && kind !== "group") shown.active = false
    ListView.onReused: shown.active = true

    Loader {
        id: shown
        x: row.kind === "contactsSection" || row.kind === "groupsSection" ? 8 : 16
        width: parent.width - 2 * x
        sourceComponent: {
            switch (row.kind) {
            case "metrics": return metricsRow
            case "error": return errorRow
            case "invitationsTitle": return invitationsTitleRow
            case "invitation": return invitationRow
            case "contactsSection": return contactsSectionRow
            case "contactsEmpty": return contactsEmptyRow
            case "contact": return contactRow
            case "groupsSection": return groupsSectionRow
            case "groupsEmpty": return groupsEmptyRow
            case "group": return groupRow
            default: return null
            }
        }
    }

    Component {
        id: metricsRow
        MetricStrip {
            objectName: "metricStrip"
            unreadTotal: row.unreadTotal
            contactCount: row.contactCount
            groupCount: row.groupCount
        }
    }
    Component {
        id: errorRow
        InlineError {
            objectName: "dashboardError"
            message: row.message
        }
    }
    Component {
        id: invitationsTitleRow
        SectionTitle {
            objectName: "invitationsTitle"
            topPadding: 8
            title: "Davetler"
        }
    }
    Component {
        id: invitationRow
        InviteTile {
            objectName: "invite_" + row.invitationId
            group: row.group
            expiresAt: row.expiresAt
            busy: row.busy
            acceptTask: () => row.pageState.acceptInvite(row.invitationId)
            declineTask: () => row.pageState.declineInvite(row.invitationId)
        }
    }
    Component {
        id: contactsSectionRow
        DashboardSection {
            objectName: "contactsSection"
            iconName: "people"
            title: "Kişiler"
            subtitle: row.contactCount + " konuşma"
            expanded: row.expanded
            onToggled: row.pageState.contactsExpanded = !row.expanded
        }
    }
    Component {
        id: contactsEmptyRow
        EmptyState {
            objectName: "contactsEmpty"
            iconName: "chat"
            message: "Henüz konuşma yok. Arama sekmesinden kişi bulabilirsin."
        }
    }
    Component {
        id: contactRow
        UserTile {
            objectName: "contact_" + (row.user ? row.user.velkariCode : "")
            user: row.user
            subtitle: row.preview
            trailing: Column {
                spacing: 4
                Label {
                    objectName: "timeLabel"
                    anchors.right: parent.right
                    visible: text !== ""
                    text: row.previewTime
                    color: row.unread > 0 ? Theme.accent : Theme.dimText
                    font.pixelSize: Theme.bodySmall
                }
                UnreadBadge { anchors.right: parent.right; count: row.unread }
            }
            accessibleDetail: [row.unread > 0 ? row.unread + " okunmamış" : "", row.previewTime]
                              .filter(part => part !== "").join(", ")
            tapAction: () => Navigation.openDirect(row.context, row.user)
        }
    }
    Component {
        id: groupsSectionRow
        DashboardSection {
            objectName: "groupsSection"
            iconName: "groups"
            title: "Gruplarım"
            subtitle: row.groupCount + " grup"
            expanded: row.expanded
            onToggled: row.pageState.groupsExpanded = !row.expanded
        }
    }
    Component {
        id: groupsEmptyRow
        EmptyState {
            objectName: "groupsEmpty"
            iconName: "groups"
            message: "Henüz grup yok. Yeni grup oluşturabilirsin."
        }
    }
    Component {
        id: groupRow
        GroupTile {
            objectName: "group_" + (row.group ? row.group.id : "")
            group: row.group
            unread: row.unread
            preview: row.preview
            time: row.previewTime
            tapAction: () => Navigation.openGroup(row.context, row.group)
        }
    }
}
