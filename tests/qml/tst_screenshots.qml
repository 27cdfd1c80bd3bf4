import QtQuick
import QtQuick.Controls
import QtTest
import Velkari
import Velkari.Screens

// Whole windows in both layouts, saved under <build>/screenshots for a look.
Item {
    id: root
    width: 200
    height: 200

    Component {
        id: appComponent
        VelkariApp { visible: true }
    }

    Component {
        id: galleryComponent
        ApplicationWindow {
            visible: true
            width: 760
            height: 720
            color: Theme.background
            font.family: Theme.fontFamily
            readonly property alias snackHost: snack
            Gallery { anchors.fill: parent; anchors.margins: 16 }
            SnackHost { id: snack; parent: Overlay.overlay }
        }
    }

    TestCase {
        name: "Screenshots"
        when: windowShown

        function initTestCase() {
            // The offscreen platform would drop Material's backgrounds from the pictures.
            compare(Qt.platform.pluginName, "xcb")
        }

        // The colour of the shown snack bar in a picture of the whole window:
        // a point in its bottom padding, clear of the text and the corners.
        function snackPixel(image, window) {
            const bar = findChild(window.snackHost, "snackBar")
            verify(bar && bar.visible, "no snack bar shown")
            const point = bar.mapToItem(window.contentItem, bar.width / 2, bar.height - 4)
            return String(image.pixel(Math.round(point.x), Math.round(point.y)))
        }

        function shoot(window, name) {
            waitForRendering(window.contentItem, 2000)
            wait(300)
            const image = grabImage(window.contentItem)
            image.save(screenshotDir + "/" + name + ".png")
            return image
        }

        function test_homeShell_data() {
            return [
                { tag: "home_wide", width: 1280, height: 800, admin: true },
                { tag: "home_narrow", width: 480, height: 860, admin: false },
            ]
        }

        function test_homeShell(data) {
            const app = createTemporaryObject(appComponent, root, { width: data.width, height: data.height })
            app.gate.signedIn = true
            app.gate.canUseAdmin = data.admin
            tryCompare(app.gate, "screen", "home")
            const image = shoot(app, data.tag)
            // The page background is black and the accent shows in the selected destination.
            compare(String(image.pixel(data.width - 5, data.height / 2)), "#000000")
        }

        function test_pushedPageAndSnack() {
            const app = createTemporaryObject(appComponent, root, { width: 1100, height: 720 })
            app.gate.signedIn = true
            tryCompare(app.gate, "screen", "home")
            // From the router, above the shell (from inside a wide shell it would open beside the list).
            Navigation.openDirect(app.router, { name: "Ada Lovelace", velkariCode: "VK-1" })
            tryCompare(app.router, "depth", 2)
            tryCompare(app.router, "busy", false)
            AppSnack.show(app.router.currentItem, "Dosya kaydedildi.")
            compare(app.snackHost.message, "Dosya kaydedildi.")
            const image = shoot(app, "direct_placeholder")
            compare(snackPixel(image, app), String(Theme.panel))
            app.gate.signedIn = false
            tryCompare(app.router, "depth", 1)
        }

        function test_confirmDialog() {
            const app = createTemporaryObject(appComponent, root, { width: 900, height: 640 })
            app.gate.signedIn = true
            const reply = createTemporaryObject(replyComponent, root)
            app.prompts.confirmRequested(reply, "Bu kişiyi engellemek istediğine emin misin?")
            tryCompare(app.prompts.openDialogs, "length", 1)
            tryCompare(app.prompts.openDialogs[0], "opened", true)
            shoot(app, "confirm_dialog")
            app.prompts.openDialogs[0].close()
            tryCompare(reply, "done", true)
        }

        function test_elements() {
            const window = createTemporaryObject(galleryComponent, root)
            window.snackHost.show("Sunucuya ulaşılamadı.", true)
            const image = shoot(window, "elements")
            // The window's own background at its edge, and a red error snack bar.
            compare(String(image.pixel(3, 3)), String(Theme.background))
            compare(snackPixel(image, window), String(Theme.errorFill))
        }
    }

    Component { id: replyComponent; PromptReply { } }
}
