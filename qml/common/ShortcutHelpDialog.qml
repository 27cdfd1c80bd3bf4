pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velkari

// "Klavye kısayolları": every key the client answers to, and what it does.
// F1 and Ctrl+/ open it (VelkariApp), so does the profile page's button.
AppDialog {
    id: dialog
    objectName: "shortcutHelpDialog"

    readonly property var entries: [
        { keys: ["Ctrl", "K"], action: "Sohbete git (kişi ya da grup adıyla)" },
        { keys: ["Ctrl", "F"], action: "Kullanıcı ara" },
        { keys: ["Alt", "↑ / ↓"], action: "Önceki / sonraki sohbet" },
        { keys: ["Ctrl", "Tab"], action: "Sonraki sohbet (Shift ile önceki)" },
        { keys: ["Tab"], action: "Sonraki denetim (Shift ile önceki)" },
        { keys: ["↑ / ↓"], action: "Listede önceki / sonraki satır" },
        { keys: ["Enter"], action: "Seçili düğmeyi ya da satırı aç" },
        { keys: ["PgUp / PgDn"], action: "Mesajlarda yukarı / aşağı kaydır" },
        { keys: ["Home / End"], action: "En eski / en yeni mesaj" },
        { keys: ["Esc"], action: "Pencereyi kapat / geri dön / açık sohbeti kapat" },
        { keys: ["Ctrl", "Shift", "M"], action: "Mikrofonu aç/kapat" },
        { keys: ["Ctrl", "Enter"], action: "Mesajı gönder" },
        { keys: ["F1"], action: "Klavye kısayolları" },
        { keys: ["Ctrl", "/"], action: "Klavye kısayolları" },
    ]

    title: "Klavye kısayolları"
    width: Math.min(460, parent ? parent.width - 48 : 460)

    contentItem: ColumnLayout {
        spacing: 10
        Repeater {
            objectName: "shortcutRows"
            model: dialog.entries
            RowLayout {
                id: entry
                required property var modelData
                objectName: "shortcut_" + modelData.keys.join("+")
                readonly property string action: modelData.action
                Layout.fillWidth: true
                spacing: 6
                Row {
                    Layout.preferredWidth: 150
                    spacing: 4
                    Repeater {
                        model: entry.modelData.keys
                        Rectangle {
                            id: keyCap
                            required property string modelData
                            implicitWidth: Math.max(28, keyLabel.implicitWidth + 14)
                            implicitHeight: 26
                            radius: 4
                            color: Theme.background
                            border.width: Theme.borderWidth
                            border.color: Theme.controlBorder
                            Label {
                                id: keyLabel
                                anchors.centerIn: parent
                                text: keyCap.modelData
                                color: Theme.text
                                font.pixelSize: Theme.bodySmall
                                font.weight: Font.Medium
                            }
                        }
                    }
                }
                Label {
                    Layout.fillWidth: true
                    text: entry.action
                    color: Theme.text
                    font.pixelSize: Theme.bodyMedium
                    wrapMode: Text.Wrap
                }
            }
        }
    }

    footer: Item {
        implicitHeight: closeButton.implicitHeight + 16
        AsyncButton {
            id: closeButton
            objectName: "closeButton"
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.rightMargin: 16
            label: "Kapat"
            variant: AsyncButton.Text
            task: () => dialog.close()
        }
    }
}
