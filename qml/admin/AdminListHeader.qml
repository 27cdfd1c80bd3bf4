import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velkari

// Everything above the user tiles of the admin page: the search field with
// its arrow button, the progress bar, the "Açık bildirimler" section with its
// report cards and the "Kullanıcılar" section's heading.
ColumnLayout {
    id: header
    property QtObject pageState: null
    property Menu reportMenu: null
    property bool reportsExpanded: true
    property bool usersExpanded: true
    readonly property int reportCount: pageState ? pageState.reports.count : 0
    readonly property int userCount: pageState ? pageState.users.count : 0

    signal reportsToggled()
    signal usersToggled()

    spacing: 8

    Item { implicitHeight: 4 }

    AppTextField {
        id: searchField
        objectName: "searchField"
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        label: "Kullanıcı ara"
        leftPadding: 48
        rightPadding: 52
        text: header.pageState ? header.pageState.searchText : ""
        onTextEdited: header.pageState.searchText = text
        onAccepted: searchButton.clicked()

        Icon {
            anchors.left: parent.left
            anchors.leftMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            name: "search"
            color: Theme.dimText
        }
        AsyncIconButton {
            id: searchButton
            objectName: "searchButton"
            anchors.right: parent.right
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            iconName: "arrow_forward"
            tooltip: "Ara (Enter)"
            focusPolicy: Qt.NoFocus
            task: () => header.pageState.load()
        }
    }

    ProgressBar {
        objectName: "loadingBar"
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        indeterminate: true
        visible: !!header.pageState && header.pageState.loading
    }

    AdminSectionHeader {
        objectName: "reportsSection"
        Layout.fillWidth: true
        iconName: "report"
        title: "Açık bildirimler"
        subtitle: header.reportCount + " kayıt"
        expanded: header.reportsExpanded
        onToggled: header.reportsToggled()
    }

    EmptyState {
        objectName: "noReports"
        Layout.fillWidth: true
        Layout.margins: 16
        visible: header.reportsExpanded && header.reportCount === 0
        iconName: "verified"
        message: "Açık bildirim yok."
    }

    Repeater {
        model: header.reportsExpanded && header.pageState ? header.pageState.reports : null
        delegate: AdminReportCard {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            menuEnabled: !header.pageState.actionBusy
            onMenuRequested: button => header.reportMenu.openFor(button, reportId)
        }
    }

    AdminSectionHeader {
        objectName: "usersSection"
        Layout.fillWidth: true
        iconName: "people"
        title: "Kullanıcılar"
        subtitle: header.userCount + " kullanıcı"
        expanded: header.usersExpanded
        onToggled: header.usersToggled()
    }

    EmptyState {
        objectName: "noUsers"
        Layout.fillWidth: true
        Layout.margins: 16
        visible: header.usersExpanded && header.userCount === 0
        iconName: "people_outline"
        message: "Kullanıcı bulunamadı."
    }
}
