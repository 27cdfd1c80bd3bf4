import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velkari

// The three counters: one row sharing the width from 430 px, a column below.
GridLayout {
    id: strip
    property int unreadTotal: 0
    property int contactCount: 0
    property int groupCount: 0
    readonly property bool inRow: width >= 430

    columns: inRow ? 3 : 1
    rowSpacing: 8
    columnSpacing: 8

    Metric { objectName: "metricUnread"; iconName: "mark_chat_unread"; label: "Okunmamış"; value: strip.unreadTotal }
    Metric { objectName: "metricContacts"; iconName: "people"; label: "Kişi"; value: strip.contactCount }
    Metric { objectName: "metricGroups"; iconName: "groups"; label: "Grup"; value: strip.groupCount }

    component Metric: AppCard {
        id: metric
        property string iconName
        property string label
        property int value: 0
        Layout.fillWidth: true
        // Equal shares of the row, whatever the numbers' widths.
        Layout.preferredWidth: 1
        padding: 16
        contentItem: RowLayout {
            spacing: 14
            Icon { name: metric.iconName; color: Theme.accent }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                Label {
                    objectName: "value"
                    Layout.fillWidth: true
                    text: String(metric.value)
                    color: Theme.text
                    font.pixelSize: Theme.titleLarge
                    font.weight: Theme.extraBold
                }
                Label {
                    Layout.fillWidth: true
                    text: metric.label
                    color: Theme.dimText
                    font.pixelSize: Theme.bodySmall
                }
            }
        }
    }
}
