import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velkari
import Velkari.Screens

// The sign-in screen: the brand and a card with the tabs "Giriş" and "Kayıt".
// Wider than 760 px: brand and card side by side; narrower: a scrolling
// column with the compact brand above the card. The brand turns compact as
// well while an on-screen keyboard is open or the window is lower than 720 px.
Page {
    id: screen
    required property VelkariController controller

    readonly property real keyboardHeight: Qt.inputMethod.visible ? Qt.inputMethod.keyboardRectangle.height : 0
    readonly property real usableHeight: Math.max(0, height - keyboardHeight)
    readonly property bool wide: width > 760
    readonly property bool compactBrand: !wide || keyboardHeight > 0 || height < 720
    readonly property alias loginPanel: loginPanel
    // Null until the "Kayıt" tab has been shown.
    readonly property Item registerPanel: registerLoader.item
    property alias currentTab: tabs.currentIndex

    function clamp(value, low, high) { return Math.max(low, Math.min(high, value)) }

    background: Rectangle { color: Theme.background }

    // Tab from the last tab goes into the panel shown, at its first control, and
    // Shift+Tab from that field back to the tabs: the focus chain through the
    // swiped panels would skip the fields.
    readonly property Item shownPanel: swipe.currentIndex === 0 ? loginPanel : registerLoader.item
    readonly property bool _onTabs: !!screen.Window.activeFocusItem && tabs.count > 0
                                    && screen.Window.activeFocusItem === tabs.itemAt(tabs.count - 1)
    Shortcut {
        sequence: "Tab"
        context: Qt.WindowShortcut
        enabled: screen.visible && screen._onTabs && !!screen.shownPanel
        onActivated: screen.shownPanel.firstField.forceActiveFocus(Qt.TabFocusReason)
    }
    Shortcut {
        sequence: "Shift+Tab"
        context: Qt.WindowShortcut
        enabled: screen.visible && !!screen.shownPanel && screen.shownPanel.firstField.activeFocus
        onActivated: tabs.itemAt(tabs.count - 1).forceActiveFocus(Qt.BacktabFocusReason)
    }

    // The card is one item that the two layouts take turns to hold.
    AppCard {
        id: card
        objectName: "authCard"
        parent: screen.wide ? wideSlot : narrowSlot
        anchors.fill: parent

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 1
            spacing: 0

            TabBar {
                id: tabs
                objectName: "authTabs"
                Layout.fillWidth: true
                currentIndex: swipe.currentIndex
                background: Item { }
                AuthTab { text: "Giriş"; iconName: "login" }
                AuthTab { text: "Kayıt"; iconName: "person_add" }
            }

            Divider { Layout.fillWidth: true }

            SwipeView {
                id: swipe
                objectName: "authPages"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.topMargin: 12
                currentIndex: tabs.currentIndex
                clip: true

                // The panel not shown is neither in the Tab order nor before the screen reader.
                LoginPanel { id: loginPanel; controller: screen.controller; visible: swipe.currentIndex === 0 }
                // Made when its tab is first shown, so that its first challenge is fetched
                // after the sign-in panel's: a client without a cookie yet would otherwise
                // get two cookies at once and keep only one, orphaning the other challenge.
                Loader {
                    id: registerLoader
                    active: false
                    visible: swipe.currentIndex === 1
                    sourceComponent: RegisterPanel { controller: screen.controller }
                    Connections {
                        target: swipe
                        function onCurrentIndexChanged() {
                            if (swipe.currentIndex === 1)
                                registerLoader.active = true
                        }
                    }
                }
            }
        }
    }

    // Wide: the brand on the left half, the card on the right half.
    Item {
        visible: screen.wide
        anchors.centerIn: parent
        width: Math.min(screen.width - 48, 980)
        height: screen.clamp(screen.usableHeight - 48, 520, 720)

        RowLayout {
            anchors.fill: parent
            spacing: 32
            Loader {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.fillHeight: true
                active: screen.wide
                sourceComponent: screen.compactBrand ? compactBrandComponent : brandComponent
            }
            Item {
                id: wideSlot
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.fillHeight: true
            }
        }
    }

    // Narrow: a scrolling column of the compact brand and the card.
    Flickable {
        id: narrow
        visible: !screen.wide
        anchors.fill: parent
        anchors.bottomMargin: screen.keyboardHeight
        contentWidth: width
        contentHeight: narrowColumn.height
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        onMovementStarted: Qt.inputMethod.hide()

        Item {
            id: narrowColumn
            width: narrow.width
            height: Math.max(screen.usableHeight - 24, columnLayout.implicitHeight) + 24

            ColumnLayout {
                id: columnLayout
                anchors.fill: parent
                anchors.margins: 12
                spacing: 16
                Loader {
                    Layout.fillWidth: true
                    Layout.leftMargin: 4
                    active: !screen.wide
                    sourceComponent: compactBrandComponent
                }
                Item {
                    id: narrowSlot
                    Layout.fillWidth: true
                    Layout.preferredHeight: screen.clamp(screen.usableHeight - 112, 380, 560)
                }
                Item { Layout.fillHeight: true }
            }
        }
    }

    Component {
        id: brandComponent
        Item {
            objectName: "authBrand"
            ColumnLayout {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 16
                BrandMark { size: 72 }
                Label {
                    text: "Velkari"
                    color: Theme.text
                    font.pixelSize: Theme.displayLarge
                    font.weight: Theme.extraBold
                }
                Label {
                    Layout.fillWidth: true
                    text: "Siyah ve deep orange temalı, gerçek zamanlı mesajlaşma."
                    color: Theme.dimText
                    font.pixelSize: Theme.titleMedium
                    wrapMode: Text.Wrap
                }
                Flow {
                    Layout.fillWidth: true
                    spacing: 8
                    FeatureChip { iconName: "bolt"; text: "Canlı mesaj" }
                    FeatureChip { iconName: "notifications_active"; text: "Bildirim" }
                    FeatureChip { iconName: "attach_file"; text: "Dosya" }
                    FeatureChip { iconName: "groups"; text: "Grup" }
                }
            }
        }
    }

    Component {
        id: compactBrandComponent
        Item {
            objectName: "compactAuthBrand"
            implicitHeight: 48
            RowLayout {
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                spacing: 12
                BrandMark { size: 48 }
                Label {
                    text: "Velkari"
                    color: Theme.text
                    font.pixelSize: Theme.headlineSmall
                    font.weight: Theme.extraBold
                }
            }
        }
    }

    component AuthTab: TabButton {
        id: tab
        property string iconName
        font.capitalization: Font.MixedCase
        font.pixelSize: Theme.labelLarge
        font.weight: Font.Medium
        contentItem: Item {
            implicitWidth: row.implicitWidth
            implicitHeight: 24
            RowLayout {
                id: row
                anchors.centerIn: parent
                spacing: 8
                readonly property color tint: tab.checked ? Theme.accent : Theme.dimText
                Icon { name: tab.iconName; size: 20; color: row.tint }
                Label { text: tab.text; color: row.tint; font: tab.font }
            }
        }
    }

    component FeatureChip: Rectangle {
        id: chip
        property string iconName
        property string text
        implicitWidth: chipRow.implicitWidth + 24
        implicitHeight: 34
        radius: Theme.radius
        color: Theme.panel
        border.width: Theme.borderWidth
        border.color: Theme.border
        RowLayout {
            id: chipRow
            anchors.centerIn: parent
            spacing: 6
            Icon { name: chip.iconName; size: 18; color: Theme.accent }
            Label { text: chip.text; color: Theme.text; font.pixelSize: Theme.bodyMedium }
        }
    }
}
