import QtQuick
import Velkari

// The busy flag and failure snack shared by the async buttons.
// run(task) calls the task function once; what it returns decides the wait:
// an Operation (from a screen state) until it finishes, a promise until it
// settles, anything else not at all. A failure shows an error snack near
// `context`. Once the runner is destroyed, a late result changes nothing.
QtObject {
    id: runner
    property Item context
    property bool busy: false

    property QtObject _operation: null
    readonly property var _life: ({ alive: true })

    Component.onDestruction: _life.alive = false

    function run(task) {
        if (busy || typeof task !== "function")
            return
        busy = true
        let result
        try {
            result = task()
        } catch (e) {
            _finish(false, "")
            return
        }
        if (result && typeof result.then === "function") {
            const life = _life
            result.then(() => { if (life.alive) _finish(true, "") },
                        () => { if (life.alive) _finish(false, "") })
        } else if (result && result.running !== undefined && result.errorMessage !== undefined) {
            if (result.running)
                _operation = result
            else
                _finish(!result.failed, result.errorMessage)
        } else {
            _finish(true, "")
        }
    }

    function _finish(ok, message) {
        busy = false
        if (!ok)
            AppSnack.show(context, message || Theme.genericFailure, true)
    }

    readonly property Connections _watch: Connections {
        target: runner._operation
        function onFinished() {
            const op = runner._operation
            runner._operation = null
            runner._finish(!op.failed, op.errorMessage)
        }
    }
}
