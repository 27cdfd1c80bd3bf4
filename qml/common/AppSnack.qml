pragma Singleton
import QtQuick
import Velkari

// showAppSnack: a floating snack bar near `context` (red when isError). The
// host is the nearest ancestor, or the window, that has a `snackHost`; with
// none the message goes to the debug log.
QtObject {
    function show(context, message, isError) {
        const host = hostFor(context)
        if (host)
            host.show(String(message), !!isError)
        else
            console.log(String(message))
    }

    function hostFor(context) {
        for (let item = context; item; item = item.parent) {
            if (item.snackHost)
                return item.snackHost
        }
        const window = context && context.Window ? context.Window.window : null
        return window && window.snackHost ? window.snackHost : null
    }
}
