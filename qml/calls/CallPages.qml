pragma Singleton
import QtQuick
import Velkari

// Opening the call page. It is never stacked on itself: what counts is the
// page on top of the window's stack, not where the request came from, so
// two quick taps leave one call page.
QtObject {
    readonly property string routeName: "velkari-active-call"

    // Gives the pushed page, or null when the call page is on top already
    // (or nothing could be pushed).
    function openActiveCallPage(context) {
        const window = context && context.Window ? context.Window.window : null
        if (window && typeof window.topRouteName === "function" && window.topRouteName() === routeName)
            return null
        try {
            return Navigation.push(context, callPage, {})
        } catch (e) {
            console.log("Call page push skipped: " + e)
            return null
        }
    }

    // By address, like Navigation's pages: the page uses this singleton's
    // neighbours, and naming its type here would tie their loading together.
    readonly property url callPage: Qt.resolvedUrl("CallSessionPage.qml")
}
