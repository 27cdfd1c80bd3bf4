import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velkari

// Every shared element once, for the screenshot.
ColumnLayout {
    spacing: 14

    RowLayout {
        spacing: 12
        BrandMark { size: 72 }
        BrandMark { size: 48; source: "qrc:/missing.png" }
        BrandMark { size: 42 }
        BrandMark { size: 28 }
        SectionTitle { title: "Davetler"; Layout.leftMargin: 16 }
    }
    RowLayout {
        spacing: 10
        AsyncButton { label: "Oluştur"; iconName: "done"; variant: AsyncButton.Filled; task: () => new Promise(() => {}) }
        AsyncButton { label: "Gönder"; iconName: "send"; variant: AsyncButton.Tonal; task: () => null }
        AsyncButton { label: "Fotoğraf seç"; iconName: "image"; variant: AsyncButton.Outlined; task: () => null }
        AsyncButton { label: "Şifremi unuttum"; iconName: "help_outline"; variant: AsyncButton.Text; task: () => null }
    }
    RowLayout {
        spacing: 10
        AsyncButton { id: busyButton; label: "Giriş"; iconName: "login"; variant: AsyncButton.Filled
                      task: () => new Promise(() => {}); Component.onCompleted: clicked() }
        AsyncButton { label: "Devre dışı"; iconName: "block"; variant: AsyncButton.Filled }
        AsyncIconButton { iconName: "refresh"; tooltip: "Yenile"; task: () => null }
        AsyncIconButton { iconName: "done"; iconColor: Theme.accent; task: () => new Promise(() => {}); Component.onCompleted: clicked() }
        UnreadBadge { count: 3 }
        UnreadBadge { count: 1234 }
        UnreadBadge { count: 0 }
    }
    UserTile {
        Layout.fillWidth: true
        user: ({ displayName: "Ada Lovelace", velkariCode: "VK-ADA42" })
        trailing: UnreadBadge { count: 7 }
        tapAction: () => {}
    }
    UserTile {
        Layout.fillWidth: true
        user: ({ name: "Grace", velkariCode: "VK-GRC" })
        subtitle: "Arkadaş isteği gönderildi"
    }
    RowLayout {
        spacing: 12
        AuthAvatar { radius: 24; user: ({ photoUrl: "qrc:/qt/qml/Velkari/assets/icon.png" }) }
        GroupAvatar { radius: 24; group: ({ name: "Ekip" }) }
        AuthAvatar { radius: 16 }
        AppTextField { label: "E-posta"; text: "ada@example.com"; Layout.preferredWidth: 260 }
        AppTextField { label: "Şifre"; Layout.preferredWidth: 180; Component.onCompleted: forceActiveFocus() }
    }
    InlineError { message: "Oturum süresi doldu. Lütfen tekrar giriş yap."; Layout.fillWidth: true }
    AppCard {
        Layout.fillWidth: true
        Layout.preferredHeight: 150
        EmptyState {
            anchors.centerIn: parent
            width: parent.width - 32
            iconName: "chat"
            message: "Henüz konuşma yok. Arama sekmesinden kişi bulabilirsin."
        }
    }
    Item { Layout.fillHeight: true }
}
