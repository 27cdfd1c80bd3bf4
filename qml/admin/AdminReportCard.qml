import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velkari

// One open report: "<label> bildirildi", the reason, and the menu button.
AppCard {
    id: card
    required property var reportId
    required property string title
    required property string reason
    property bool menuEnabled: true

    signal menuRequested(Item button)

    contentItem: RowLayout {
        spacing: 16
        Icon {
            Layout.leftMargin: 16
            name: "report"
            color: Theme.accent
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.topMargin: 12
            Layout.bottomMargin: 12
            spacing: 2
            Label {
                objectName: "reportTitle"
                Layout.fillWidth: true
                text: card.title
                color: Theme.text
                elide: Text.ElideRight
                font.pixelSize: Theme.bodyLarge
            }
            Label {
                objectName: "reportReason"
                Layout.fillWidth: true
                text: card.reason
                color: Theme.dimText
                wrapMode: Text.Wrap
                font.pixelSize: Theme.bodyMedium
            }
        }
        MenuButton {
            objectName: "reportMenuButton"
            Layout.rightMargin: 8
            enabled: card.menuEnabled
            onClicked: card.menuRequested(this)
        }
    }

    component MenuButton: ToolButton {
        implicitWidth: 40
        implicitHeight: 40
        Accessible.name: "Menü: " + card.title
        ToolTip.visible: hovered || visualFocus
        ToolTip.text: "Menü"
        ToolTip.delay: 500
        contentItem: Icon {
            name: "more_vert"
            color: Theme.text
            opacity: parent.enabled ? 1 : 0.38
        }
    }
}
