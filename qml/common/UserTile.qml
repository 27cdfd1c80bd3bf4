import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velkari

// A card with a user: avatar, display label, and `subtitle` or else the
// user's velkariCode; an optional `trailing` item at the end. `user` is an
// AppUser or any object with the same fields. `tapAction` (a function) runs
// on a tap; without it the tile shows no press feedback.
ItemDelegate {
    id: tile
    property var user: null
    property string subtitle
    property Item trailing: null
    property var tapAction: null

    readonly property bool tappable: typeof tapAction === "function"
    readonly property string title: People.displayLabel(user)
    readonly property string secondLine: subtitle !== "" ? subtitle
                                         : (user && user.velkariCode ? String(user.velkariCode) : "")

    onTrailingChanged: if (trailing) trailing.parent = trailingSlot
    onClicked: if (tappable) tapAction()

    hoverEnabled: tappable
    focusPolicy: tappable ? Qt.StrongFocus : Qt.NoFocus
    padding: 0
    leftPadding: 16
    rightPadding: 16
    implicitHeight: 72
    // Read after the name ("2 okunmamış"); the second line is the description.
    property string accessibleDetail
    Accessible.name: accessibleDetail !== "" ? title + ", " + accessibleDetail : title
    Accessible.description: secondLine

    background: Rectangle {
        color: Theme.panel
        radius: Theme.radius
        border.width: Theme.borderWidth
        border.color: Theme.border
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: Theme.text
            opacity: !tile.tappable ? 0 : tile.down ? 0.10 : tile.hovered ? 0.05 : 0
        }
        FocusRing { control: tile; outset: 0 }
    }

    contentItem: RowLayout {
        spacing: 16
        AuthAvatar {
            user: tile.user
            radius: 24
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                objectName: "titleLabel"
                Layout.fillWidth: true
                text: tile.title
                color: Theme.text
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: Theme.bodyLarge
            }
            Label {
                objectName: "subtitleLabel"
                Layout.fillWidth: true
                text: tile.secondLine
                visible: text !== ""
                color: Theme.dimText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: Theme.bodyMedium
            }
        }
        Item {
            id: trailingSlot
            implicitWidth: tile.trailing ? tile.trailing.implicitWidth : 0
            implicitHeight: tile.trailing ? tile.trailing.implicitHeight : 0
            visible: tile.trailing !== null
        }
    }
}
