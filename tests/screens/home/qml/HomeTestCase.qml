import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtTest
import Velkari
import Velkari.Screens

// What the home window tests share: a home shell in a real window over one of
// the two signed-in controllers (demoController, emptyController), screenshots,
// the rows of the dashboard, and the walk of the Tab key.
TestCase {
    id: homeTest
    when: windowShown

    Component { id: windowComponent; HomeWindow { } }

    function initTestCase() {
        compare(Qt.platform.pluginName, "xcb")
    }

    function open(controller, width, height) {
        const window = createTemporaryObject(windowComponent, homeTest.parent,
                                             { controller: controller, width: width, height: height })
        window.requestActivate()
        tryCompare(window, "active", true)
        return window
    }

    function shoot(window, name) {
        waitForRendering(window.contentItem, 2000)
        wait(300)
        const image = grabImage(window.contentItem)
        image.save(screenshotDir + "/" + name + ".png")
        return image
    }

    // The delegate of the row with `key`, scrolled into view.
    function rowItem(page, key) {
        const rows = page.pageState.rows
        for (let i = 0; i < rows.count; ++i) {
            if (rows.data(rows.index(i, 0), DashboardRowModel.KeyRole) === key) {
                page.list.positionViewAtIndex(i, ListView.Contain)
                return page.list.itemAtIndex(i)
            }
        }
        return null
    }

    // The first row of `kind` ("contact", "group"), scrolled into view.
    function firstRow(page, kind) {
        const rows = page.pageState.rows
        for (let i = 0; i < rows.count; ++i) {
            if (rows.data(rows.index(i, 0), DashboardRowModel.KindRole) === kind) {
                page.list.positionViewAtIndex(i, ListView.Contain)
                return page.list.itemAtIndex(i)
            }
        }
        return null
    }

    function inside(item, scope) {
        for (let at = item; at; at = at.parent)
            if (at === scope)
                return true
        return false
    }

    // Tab from `start` until the focus is back on it (at most `limit`
    // presses); the items it passed, in order. Null when it never came back.
    function tabRound(window, start, limit, each) {
        start.forceActiveFocus(Qt.TabFocusReason)
        const passed = []
        for (let n = 0; n < limit; ++n) {
            windowKeys.press(window, Qt.Key_Tab)
            const item = window.activeFocusItem
            if (item === start)
                return passed
            passed.push(item)
            if (each)
                each(item)
        }
        return null
    }
}
