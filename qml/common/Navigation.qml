pragma Singleton
import QtQuick
import Velkari

// Pages pushed above the home shell. The window that shows `context` must
// offer pushPage()/popPage() (VelkariApp does); a failure to push shows an
// error snack. A conversation opened from inside a home shell that shows two
// panes goes to its right pane instead of a new page.
QtObject {
    id: navigation

    function push(context, component, properties) {
        const window = context && context.Window ? context.Window.window : null
        if (!window || typeof window.pushPage !== "function")
            throw new Error("no navigator for " + context)
        // The controller reaches every pushed page this one way: from the window.
        const page = window.pushPage(component, Object.assign({ controller: window.controller }, properties || {}))
        if (!page)
            throw new Error("page could not be created")
        return page
    }

    function back(context) {
        const window = context && context.Window ? context.Window.window : null
        if (window && typeof window.popPage === "function")
            window.popPage()
    }

    // Closes the conversation shown beside the list around `page`; the keys
    // go back to the list.
    function closeConversation(page) {
        const shell = paneShell(page)
        if (shell)
            shell.closeConversation()
    }

    // Opens the direct chat with `user` (an AppUser or any object with its fields).
    function openDirect(context, user) {
        return _open(context, directChat, { user: user }, user && user.velkariCode ? "direct:" + user.velkariCode : "")
    }

    // Opens the chat of `group` (a ChatGroup or any object with its fields).
    function openGroup(context, group) {
        return _open(context, groupChat, { group: group }, group && group.id !== undefined ? "group:" + group.id : "")
    }

    // The page on top of the window's pages (null where the window keeps none).
    function topPage(context) {
        const window = context && context.Window ? context.Window.window : null
        return window && typeof window.topPage === "function" ? window.topPage() : null
    }

    // The home shell around `context` when it shows conversations beside its list.
    function paneShell(context) {
        for (let item = context; item; item = item.parent) {
            if (typeof item.openConversation === "function")
                return item.twoPane ? item : null
        }
        return null
    }

    // `route`: the page's routeName; the conversation on top already (a double
    // click, say) is not opened a second time.
    function _open(context, component, properties, route) {
        const window = context && context.Window ? context.Window.window : null
        if (route && window && typeof window.topRouteName === "function" && window.topRouteName() === route)
            return null
        try {
            const shell = paneShell(context)
            if (shell)
                return shell.openConversation(component, properties)
            return push(context, component, properties)
        } catch (e) {
            console.log("Page push failed: " + e)
            AppSnack.show(context, Theme.genericFailure, true)
            return null
        }
    }

    // By address, not as inline components: the pages use this singleton, so
    // naming their types here would make the two depend on each other.
    readonly property url directChat: Qt.resolvedUrl("../chat/DirectChatPage.qml")
    readonly property url groupChat: Qt.resolvedUrl("../chat/GroupChatPage.qml")
}
