import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velkari

// Stands in for a page that is still to come and says what it will hold.
Page {
    id: page
    property string iconName: "hourglass_empty"
    property string message
    property bool showBack: false
    property bool brandTitle: false

    background: Rectangle { color: Theme.background }

    header: AppBar {
        title: page.title
        leading: page.showBack ? backButton : null
        titleItem: page.brandTitle ? brandRow : null
    }

    Component {
        id: backButton
        ToolButton {
            objectName: "backButton"
            Accessible.name: "Geri"
            contentItem: Icon { name: "arrow_back" }
            onClicked: Navigation.back(page)
        }
    }

    Component {
        id: brandRow
        RowLayout {
            spacing: 10
            BrandMark { size: 28 }
            Label {
                text: "Velkari"
                color: Theme.text
                font.pixelSize: Theme.titleLarge
                font.weight: Font.Bold
            }
            Item { Layout.fillWidth: true }
        }
    }

    EmptyState {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 440)
        iconName: page.iconName
        message: page.message
    }
}
