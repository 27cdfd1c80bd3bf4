import QtQuick
import QtQuick.Controls
import QtTest
import Velkari
import Velkari.Screens

// The call screens as the user meets them inside the application window:
// the incoming dialog, the call page of a direct call and of a room of three,
// the inline bar above the pages, and the page never stacked on itself.
Item {
    id: root
    width: 200
    height: 200

    Component {
        id: appComponent
        VelkariApp { visible: true }
    }

    // Another window that takes the focus from the application's.
    Component {
        id: otherWindowComponent
        Window { width: 200; height: 120; visible: true }
    }

    TestCase {
        name: "CallScreens"
        when: windowShown

        property var app: null

        function initTestCase() {
            compare(Qt.platform.pluginName, "xcb")
            // One window for every case (a temporary object would go after the first).
            // Narrow: the chats are pages pushed above the shell, as the call pages are.
            app = appComponent.createObject(root, { width: 860, height: 780, controller: callDriver.controller })
            tryCompare(app.gate, "screen", "home", 10000)
            app.requestActivate()
        }

        function cleanupTestCase() {
            if (app)
                app.destroy()
        }

        function shoot(name) {
            waitForRendering(app.contentItem, 2000)
            wait(300)
            const image = grabImage(app.contentItem)
            image.save(screenshotDir + "/" + name + ".png")
            return image
        }

        function listener() {
            const loader = findChild(app, "callListenerLoader")
            verify(loader && loader.item, "the listener runs while signed in")
            return loader.item
        }

        function bar() {
            return findChild(app.gate.currentScreen, "activeCallBar")
        }

        function callPageOnTop() {
            return app.topRouteName() === "velkari-active-call"
        }

        function test_1_incomingCallAnsweredAndLeftByGoingBack() {
            const dialog = listener().dialog
            callDriver.ring()
            tryVerify(() => dialog.opened, 10000)
            compare(findChild(dialog.contentItem, "callerName").text, "Burak")
            shoot("call_incoming_dialog")
            // Neither Escape nor a click outside closes it.
            keyClick(Qt.Key_Escape)
            mouseClick(app.contentItem, 10, 10)
            wait(200)
            verify(dialog.opened)

            mouseClick(findChild(dialog.footer, "acceptButton"))
            tryVerify(() => callPageOnTop(), 20000)
            tryVerify(() => !dialog.visible)
            tryVerify(() => callDriver.directAudioFlows(), 20000)
            const page = app.router.currentItem
            tryCompare(page, "title", "Burak ile görüşme")
            compare(findChild(page, "endButton").label, "Kapat")
            tryCompare(page.pageState, "live", true)
            shoot("call_page_direct")

            // Back keeps the call; the bar shows it above the home pages.
            mouseClick(findChild(page, "backButton"))
            tryCompare(app.router, "depth", 1)
            tryVerify(() => bar() && bar().visible && bar().height > 0)
            compare(findChild(bar(), "barTitle").text, "Burak ile görüşme")
            tryVerify(() => callDriver.directAudioFlows(), 20000)
            shoot("call_bar_home")

            // Two quick taps on the bar leave one call page.
            mouseClick(findChild(bar(), "openCallArea"), 200, 20)
            mouseClick(findChild(bar(), "openCallArea"), 200, 20)
            tryCompare(app.router, "depth", 2)
            tryCompare(app.router, "busy", false)
            compare(app.router.depth, 2)

            mouseClick(findChild(app.router.currentItem, "endButton"))
            tryCompare(app.router, "depth", 1, 10000)
            tryCompare(app.controller, "hasActiveCall", false, 10000)
            tryVerify(() => !bar().visible)
            callDriver.hangUpAll()
        }

        function test_2_roomOfThree() {
            const room = callDriver.roomWithTwo()
            const state = bar().callState
            const operation = state.joinRoom(room)
            tryCompare(operation, "running", false, 20000)
            verify(!operation.failed, operation.errorMessage)
            CallPages.openActiveCallPage(bar())
            tryVerify(() => callPageOnTop())
            const page = app.router.currentItem
            tryVerify(() => callDriver.roomAudioFlows(), 30000)
            compare(page.title, room.name)
            compare(findChild(page, "endButton").label, "Odadan ayrıl")
            tryCompare(findChild(page, "volumeRows"), "count", 2)
            tryCompare(app.router, "busy", false)
            shoot("call_page_room")
            // The page's own opener does nothing while it is on top.
            verify(CallPages.openActiveCallPage(page) === null)
            compare(app.router.depth, 2)
            mouseClick(findChild(page, "backButton"))
            tryCompare(app.router, "depth", 1)
            tryVerify(() => bar().visible)
            shoot("call_bar_room")
            state.endCall()
            tryCompare(app.controller, "hasActiveCall", false, 10000)
            callDriver.hangUpAll()
        }

        function test_3_idlePage() {
            CallPages.openActiveCallPage(app.gate.currentScreen)
            tryVerify(() => callPageOnTop())
            tryCompare(app.router, "busy", false)
            const page = app.router.currentItem
            compare(page.title, "Aktif arama")
            compare(findChild(page, "status").text, "Hazırlanıyor")
            verify(!findChild(page, "progress").visible)
            verify(!findChild(page, "muteButton").enabled)
            shoot("call_page_idle")
            mouseClick(findChild(page, "backButton"))
            tryCompare(app.router, "depth", 1)
        }

        function chatLoaded(page) {
            tryVerify(() => page.chatState.hasThread && !page.chatState.loading, 15000)
            tryCompare(app.router, "busy", false)
        }

        function test_4_callFromTheDirectChatPage() {
            callDriver.expectCall()
            const page = Navigation.openDirect(app.gate.currentScreen, callDriver.burak())
            chatLoaded(page)
            verify(!page.callBar.visible)
            const call = findChild(page, "callButton")
            compare(call.tooltip, "Sesli ara")
            tryVerify(() => call.pressable)
            mouseClick(call)

            // The call rings at Burak and its page opens above the chat.
            tryVerify(() => callDriver.rung(), 20000)
            tryVerify(() => callPageOnTop(), 20000)
            compare(app.router.currentItem.title, "Burak ile arama")
            verify(callDriver.answer())
            tryVerify(() => callDriver.directAudioFlows(), 20000)

            // Back on the chat: the bar sits above its messages, the button ends the call.
            mouseClick(findChild(app.router.currentItem, "backButton"))
            tryCompare(app.router, "currentItem", page)
            tryCompare(app.router, "busy", false)
            tryVerify(() => page.callBar.visible && page.callBar.height > 0)
            tryCompare(findChild(page.callBar, "barTitle"), "text", "Burak ile görüşme")
            verify(page.callBar.y < page.messageList.y)
            tryCompare(call, "tooltip", "Aramayı kapat")
            shoot("call_bar_chat")
            mouseClick(call)
            tryCompare(app.controller, "hasActiveCall", false, 10000)
            tryVerify(() => !page.callBar.visible)
            tryCompare(call, "tooltip", "Sesli ara")
            mouseClick(findChild(page, "backButton"))
            tryCompare(app.router, "depth", 1)
            callDriver.hangUpAll()
        }

        function test_5_roomJoinedFromTheGroupSheet() {
            const room = callDriver.roomWithTwo()
            const page = Navigation.openGroup(app.gate.currentScreen, room.group)
            chatLoaded(page)
            mouseClick(findChild(page, "infoButton"))
            tryVerify(() => page.sheet.opened)
            const row = findChild(page.sheet, "room_" + room.id)
            verify(row, "the sheet lists the room")
            const join = findChild(row, "joinButton")
            compare(join.tooltip, "Sesli odaya katıl")
            tryVerify(() => join.pressable)
            mouseClick(join)

            // The sheet closes, the room is joined and its page opens above the chat.
            tryVerify(() => !page.sheet.opened)
            tryVerify(() => callPageOnTop(), 30000)
            compare(app.router.currentItem.title, room.name)
            tryVerify(() => callDriver.roomAudioFlows(), 30000)

            mouseClick(findChild(app.router.currentItem, "backButton"))
            tryCompare(app.router, "currentItem", page)
            tryCompare(app.router, "busy", false)
            tryVerify(() => page.callBar.visible && page.callBar.height > 0)
            compare(findChild(page.callBar, "barTitle").text, room.name)
            shoot("call_bar_group")

            // The sheet's row of the room in use offers "Odadan ayrıl"; a direct chat meanwhile
            // shows "Aktif arama var", disabled, under the same bar.
            mouseClick(findChild(page, "infoButton"))
            tryVerify(() => page.sheet.opened)
            const inUse = findChild(findChild(page.sheet, "room_" + room.id), "joinButton")
            tryCompare(inUse, "tooltip", "Odadan ayrıl")
            verify(inUse.pressable)
            page.sheet.close()
            const direct = Navigation.openDirect(app.gate.currentScreen, callDriver.burak())
            chatLoaded(direct)
            const call = findChild(direct, "callButton")
            compare(call.tooltip, "Aktif arama var")
            verify(!call.pressable)
            verify(direct.callBar.visible)
            mouseClick(findChild(direct, "backButton"))
            tryCompare(app.router, "currentItem", page)
            tryCompare(app.router, "busy", false)

            mouseClick(findChild(page.callBar, "barEndButton"))
            tryCompare(app.controller, "hasActiveCall", false, 10000)
            tryVerify(() => !page.callBar.visible)
            mouseClick(findChild(page, "backButton"))
            tryCompare(app.router, "depth", 1)
            callDriver.hangUpAll()
        }

        // The keys in a call: Escape leaves the incoming-call dialog and the
        // chat under it alone, and goes back from the call page (the call goes
        // on); Ctrl+Shift+M turns the microphone off and on again.
        function test_6_keysInACall() {
            app.requestActivate()
            tryCompare(app, "active", true)
            const page = Navigation.openDirect(app.gate.currentScreen, callDriver.burak())
            chatLoaded(page)
            const dialog = listener().dialog
            callDriver.ring()
            tryVerify(() => dialog.opened, 10000)
            windowKeys.press(app, Qt.Key_Escape)
            verify(dialog.opened)
            compare(app.router.currentItem, page)

            mouseClick(findChild(dialog.footer, "acceptButton"))
            tryVerify(() => callPageOnTop(), 20000)
            tryVerify(() => callDriver.directAudioFlows(), 20000)
            tryCompare(app.router, "busy", false)
            windowKeys.press(app, Qt.Key_Escape)
            tryCompare(app.router, "currentItem", page)
            tryCompare(app.router, "busy", false)
            tryVerify(() => page.callBar.visible)

            const call = page.callBar.callState
            const mute = findChild(app, "muteShortcut")
            compare(call.muted, false)
            windowKeys.press(app, Qt.Key_M, Qt.ControlModifier | Qt.ShiftModifier)
            tryCompare(call, "muted", true, 5000)
            tryCompare(findChild(page.callBar, "barMuteButton"), "iconName", "mic_off")
            tryCompare(mute, "busy", false)
            windowKeys.press(app, Qt.Key_M, Qt.ControlModifier | Qt.ShiftModifier)
            tryCompare(call, "muted", false, 5000)
            tryVerify(() => callDriver.directAudioFlows(), 20000)

            call.endCall()
            tryCompare(app.controller, "hasActiveCall", false, 10000)
            windowKeys.press(app, Qt.Key_Escape)
            tryCompare(app.router, "depth", 1)
            callDriver.hangUpAll()
        }

        // The call page through a call's states: ringing, refused (the page
        // closes itself and the chat says why), connected, ended while a chat
        // a notification opened lies above it (the way back passes it by),
        // and "Kapat" reached by keyboard.
        function test_7_callPageFollowsTheCallToItsEnd() {
            app.requestActivate()
            tryCompare(app, "active", true)
            callDriver.expectCall()
            const chat = Navigation.openDirect(app.gate.currentScreen, callDriver.burak())
            chatLoaded(chat)
            const call = findChild(chat, "callButton")
            tryVerify(() => call.pressable)
            mouseClick(call)
            tryVerify(() => callDriver.rung(), 20000)
            tryVerify(() => callPageOnTop(), 20000)
            let page = app.router.currentItem
            compare(page.title, "Burak ile arama")
            tryCompare(findChild(page, "status"), "text", "Arama gönderildi", 10000)
            tryCompare(app.router, "busy", false)
            shoot("call_page_ringing")

            callDriver.refuse()
            tryCompare(app.router, "currentItem", chat, 10000)
            tryCompare(app.snackHost, "message", "Arama reddedildi", 10000)
            // Nothing is left of the call: the chat can call again at once.
            tryCompare(call, "tooltip", "Sesli ara")
            verify(call.pressable)
            tryCompare(app.router, "busy", false)
            shoot("call_ended_refused")
            app.snackHost.dismiss()

            callDriver.expectCall()
            mouseClick(call)
            tryVerify(() => callDriver.rung(), 20000)
            tryVerify(() => callPageOnTop(), 20000)
            page = app.router.currentItem
            verify(callDriver.answer())
            tryCompare(page, "title", "Burak ile görüşme", 10000)
            tryVerify(() => callDriver.directAudioFlows(), 20000)
            tryCompare(app.router, "busy", false)
            shoot("call_page_connected")

            // A notification click opens Cem's chat above the call page; Burak hangs up meanwhile.
            app.controller.directChatRequested(callDriver.cem())
            tryVerify(() => app.router.currentItem !== page && app.router.currentItem.chatState !== undefined)
            const above = app.router.currentItem
            chatLoaded(above)
            callDriver.hangUpAll()
            tryVerify(() => page.ended, 10000)
            tryCompare(app.snackHost, "message", "Arama sonlandı", 10000)
            compare(app.router.currentItem, above)
            tryVerify(() => !above.callBar.visible)
            shoot("call_ended_under_chat")
            app.snackHost.dismiss()
            // Back from Cem's chat passes the ended call page by.
            mouseClick(findChild(above, "backButton"))
            tryCompare(app.router, "currentItem", chat)
            tryCompare(app.router, "busy", false)

            // "Kapat" by keyboard: Tab from the back button reaches the
            // microphone, then the end button; Enter there ends the call.
            callDriver.expectCall()
            mouseClick(call)
            tryVerify(() => callDriver.rung(), 20000)
            tryVerify(() => callPageOnTop(), 20000)
            page = app.router.currentItem
            verify(callDriver.answer())
            tryVerify(() => callDriver.directAudioFlows(), 20000)
            tryCompare(app.router, "busy", false)
            findChild(page, "backButton").forceActiveFocus(Qt.TabFocusReason)
            const reached = []
            for (let n = 0; n < 10 && app.activeFocusItem !== findChild(page, "endButton"); ++n) {
                windowKeys.press(app, Qt.Key_Tab)
                reached.push(app.activeFocusItem ? app.activeFocusItem.objectName : "")
            }
            compare(reached.slice(-2), ["muteButton", "endButton"], reached.join(", "))
            compare(findChild(page, "endButton").text, "Kapat") // its name for a screen reader
            windowKeys.press(app, Qt.Key_Return)
            tryCompare(app.controller, "hasActiveCall", false, 10000)
            tryCompare(app.router, "currentItem", chat, 10000)
            compare(app.snackHost.message, "")
            tryVerify(() => callDriver.callerStatus() === "Arama sonlandı", 10000)
            tryCompare(app.router, "busy", false)
            mouseClick(findChild(chat, "backButton"))
            tryCompare(app.router, "depth", 1)
            callDriver.hangUpAll()
        }

        // Last: the session ends under a running call with its page open.
        function test_9_lostSessionEndsTheCallAndClosesThePages() {
            const dialog = listener().dialog
            callDriver.ring()
            tryVerify(() => dialog.opened, 10000)
            mouseClick(findChild(dialog.footer, "acceptButton"))
            tryVerify(() => callPageOnTop(), 20000)
            tryVerify(() => callDriver.directAudioFlows(), 20000)
            callDriver.loseSession()
            tryCompare(app.gate, "screen", "signIn", 10000)
            tryCompare(app.router, "depth", 1)
            tryCompare(app.controller, "hasActiveCall", false, 10000)
            tryVerify(() => callDriver.callerStatus() === "Arama sonlandı", 10000)
        }

        function test_6_pushToTalk() {
            const preferences = app.controller.preferences
            preferences.pushToTalk = true
            const dialog = listener().dialog
            callDriver.ring()
            tryVerify(() => dialog.opened, 10000)
            mouseClick(findChild(dialog.footer, "acceptButton"))
            tryVerify(() => callPageOnTop(), 20000)
            const page = app.router.currentItem
            tryCompare(page.pageState, "live", true, 20000)
            tryVerify(() => callDriver.directAudioFlowsFromCaller(), 20000)
            const session = page.pageState.session
            const hint = findChild(page, "pushToTalkHint")
            verify(session.pushToTalk)
            verify(!session.microphoneOpen)
            tryCompare(hint, "text", "Konuşmak için basılı tut: F8")

            // The keys go to the application's window: it has the focus first.
            app.requestActivate()
            tryCompare(app, "active", true)
            callDriver.pressKey(app, Qt.Key_F8)
            verify(session.microphoneOpen)
            tryCompare(hint, "text", "Konuşuyor")
            tryVerify(() => callDriver.callerHearsMe(), 20000)
            shoot("call_page_push_to_talk")
            // A held key repeats: that changes nothing.
            callDriver.repeatKey(app, Qt.Key_F8)
            verify(session.microphoneOpen)
            callDriver.releaseKey(app, Qt.Key_F8)
            verify(!session.microphoneOpen)
            tryCompare(hint, "text", "Konuşmak için basılı tut: F8")
            tryVerify(() => callDriver.callerHearsNothingOfMe(), 10000)
            // Another key is only a key.
            callDriver.pressKey(app, Qt.Key_F7)
            verify(!session.microphoneOpen)
            callDriver.releaseKey(app, Qt.Key_F7)

            // The window losing the focus lets go: its release would never come.
            callDriver.pressKey(app, Qt.Key_F8)
            verify(session.microphoneOpen)
            // Without a parent: a window made transient for the test's own never gets the focus.
            const other = otherWindowComponent.createObject(null)
            // Asked again until it is mapped: a request before that goes nowhere.
            tryVerify(() => {
                if (!other.active)
                    other.requestActivate()
                return other.active && !app.active
            }, 10000)
            verify(!session.microphoneOpen)
            other.destroy()
            tryVerify(() => {
                if (!app.active)
                    app.requestActivate()
                return app.active
            }, 10000)
            callDriver.releaseKey(app, Qt.Key_F8)
            verify(!session.microphoneOpen)

            // The user's own mute wins over the key.
            mouseClick(findChild(page, "muteButton"))
            tryCompare(session, "muted", true)
            tryCompare(hint, "visible", false)
            callDriver.pressKey(app, Qt.Key_F8)
            verify(session.talking)
            verify(!session.microphoneOpen)
            callDriver.releaseKey(app, Qt.Key_F8)
            mouseClick(findChild(page, "muteButton"))
            tryCompare(session, "muted", false)
            verify(!session.microphoneOpen)

            // Turned off during the call: the microphone is open.
            preferences.pushToTalk = false
            verify(session.microphoneOpen)
            tryCompare(hint, "visible", false)
            tryVerify(() => callDriver.callerHearsMe(), 20000)

            mouseClick(findChild(page, "endButton"))
            tryCompare(app.controller, "hasActiveCall", false, 10000)
            tryCompare(app.router, "depth", 1, 10000)
            callDriver.hangUpAll()
        }
    }
}
