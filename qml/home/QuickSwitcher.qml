pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velkari
import Velkari.Screens

// Ctrl+K: a field and the conversations whose name holds what is typed
// (Turkish letters folded), then from 3 letters the people the server finds.
// ↑/↓ choose, Enter opens the chosen one, Esc closes.
AppDialog {
    id: switcher
    objectName: "quickSwitcher"

    property QtObject controller: null
    // Called with ({ user }) or ({ group }) for the entry chosen.
    property var openAction: null
    readonly property alias field: field
    readonly property alias list: list
    readonly property var entries: _entries(field.text, search.results.count)

    title: "Sohbete git"
    width: Math.min(520, parent ? parent.width - 48 : 520)
    padding: 16
    topPadding: 0

    onAboutToShow: {
        field.text = ""
        list.currentIndex = 0
    }
    onOpened: field.forceActiveFocus()

    SearchPageState {
        id: search
        controller: switcher.controller
    }

    function _entries(text, found) {
        const wanted = People.fold(text.trim())
        const dashboard = controller ? controller.dashboard : null
        const out = []
        const seen = {}
        if (dashboard) {
            for (const user of dashboard.contacts) {
                const name = People.displayLabel(user)
                if (People.fold(name).includes(wanted) || People.fold(user.velkariCode).includes(wanted)) {
                    out.push({ kind: "direct", name: name, detail: "Kişi", user: user, group: null })
                    seen[user.velkariCode] = true
                }
            }
            for (const group of dashboard.groups) {
                if (People.fold(group.name).includes(wanted))
                    out.push({ kind: "group", name: String(group.name), detail: "Grup", user: null, group: group })
            }
        }
        if (wanted.length >= 3 && search.query === text) {
            const results = search.results
            for (let row = 0; row < found; ++row) {
                const user = results.data(results.index(row, 0), SearchResultModel.UserRole)
                if (!user || seen[user.velkariCode])
                    continue
                out.push({ kind: "direct", name: People.displayLabel(user), detail: "Arama sonucu", user: user,
                           group: null })
            }
        }
        return out
    }

    function openCurrent() {
        const entry = entries[list.currentIndex]
        if (!entry)
            return
        close()
        if (typeof openAction === "function")
            openAction(entry.kind === "group" ? { group: entry.group } : { user: entry.user })
    }

    contentItem: ColumnLayout {
        spacing: 8
        AppTextField {
            id: field
            objectName: "switcherField"
            Layout.fillWidth: true
            focus: true
            label: "Kişi ya da grup adı"
            onTextChanged: {
                search.query = text
                list.currentIndex = 0
            }
            Keys.onDownPressed: list.currentIndex = Math.min(list.count - 1, list.currentIndex + 1)
            Keys.onUpPressed: list.currentIndex = Math.max(0, list.currentIndex - 1)
            Keys.onReturnPressed: switcher.openCurrent()
            Keys.onEnterPressed: switcher.openCurrent()
        }
        ProgressBar {
            Layout.fillWidth: true
            visible: search.searching
            indeterminate: true
        }
        Label {
            objectName: "switcherEmpty"
            Layout.fillWidth: true
            visible: list.count === 0
            text: field.text.trim().length < 3 ? "Eşleşen sohbet yok. Kişi aramak için en az 3 karakter yaz."
                                               : "Eşleşen sohbet ya da kişi yok."
            color: Theme.dimText
            wrapMode: Text.Wrap
        }
        ListView {
            id: list
            objectName: "switcherList"
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(contentHeight, 320)
            clip: true
            model: switcher.entries
            // The field keeps the keys; the list only shows the choice.
            activeFocusOnTab: false
            Accessible.role: Accessible.List
            Accessible.name: "Sonuçlar"
            delegate: ItemDelegate {
                id: entry
                required property var modelData
                required property int index
                objectName: "switch_" + modelData.kind + "_" + modelData.name
                width: list.width
                focusPolicy: Qt.NoFocus
                highlighted: ListView.isCurrentItem
                Accessible.name: modelData.name + ", " + modelData.detail
                onClicked: {
                    list.currentIndex = index
                    switcher.openCurrent()
                }
                background: Rectangle {
                    radius: Theme.radius
                    color: entry.highlighted ? Theme.navIndicator : "transparent"
                    border.width: entry.highlighted ? 2 : 0
                    border.color: Theme.focusRing
                }
                contentItem: RowLayout {
                    spacing: 12
                    Icon {
                        name: entry.modelData.kind === "group" ? "groups" : "person"
                        color: Theme.accent
                    }
                    Label {
                        Layout.fillWidth: true
                        text: entry.modelData.name
                        color: Theme.text
                        elide: Text.ElideRight
                    }
                    Label {
                        text: entry.modelData.detail
                        color: Theme.dimText
                        font.pixelSize: Theme.bodySmall
                    }
                }
            }
        }
    }
}
