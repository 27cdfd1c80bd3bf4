import QtQuick
import QtTest
import Velkari

// The async buttons: busy while their action runs, an error snack when it
// fails, pressable again afterwards, and silent once removed.
Item {
    id: root
    width: 640
    height: 480

    readonly property SnackHost snackHost: snack
    SnackHost { id: snack }

    Component {
        id: buttonComponent
        AsyncButton { label: "Kaydet"; iconName: "save"; variant: AsyncButton.Filled }
    }
    Component {
        id: iconButtonComponent
        AsyncIconButton { iconName: "refresh"; tooltip: "Yenile" }
    }

    TestCase {
        name: "AsyncButton"
        when: windowShown

        property var resolvers: ({})

        function init() {
            snack.dismiss()
            while (snack.showing)
                snack.dismiss()
        }

        function test_busyWhileRunning_data() {
            return [
                { tag: "labelled", component: buttonComponent },
                { tag: "icon", component: iconButtonComponent },
            ]
        }

        function test_busyWhileRunning(data) {
            let calls = 0
            const button = createTemporaryObject(data.component, root, {
                task: () => { calls += 1; return testOperations.pending() }
            })
            verify(!button.busy)
            if (data.component === buttonComponent)
                compare(button.text, "Kaydet")
            mouseClick(button)
            verify(button.busy)
            verify(!button.pressable)
            if (data.component === buttonComponent) {
                compare(button.text, "Yükleniyor")
                verify(!button.enabled)
            } else {
                compare(button.tooltip, "Yenile")
            }
            mouseClick(button)
            compare(calls, 1, "a busy button does not run its action again")

            testOperations.succeed()
            tryCompare(button, "busy", false)
            verify(button.pressable)
            if (data.component === buttonComponent)
                compare(button.text, "Kaydet")
            verify(!snack.showing, "success shows no snack")
        }

        function test_failureShowsErrorSnack_data() {
            return [
                { tag: "operation fails later", task: () => testOperations.pending(),
                  settle: () => testOperations.fail("connection reset") },
                { tag: "operation failed at once", task: () => testOperations.failedAtOnce(),
                  settle: () => {} },
                { tag: "promise rejects", task: () => new Promise((ok, fail) => resolvers.reject = fail),
                  settle: () => resolvers.reject(new Error("nope")) },
                { tag: "function throws", task: () => { throw new Error("bug") }, settle: () => {} },
            ]
        }

        function test_failureShowsErrorSnack(data) {
            const button = createTemporaryObject(buttonComponent, root, { task: data.task })
            mouseClick(button)
            data.settle()
            tryCompare(button, "busy", false)
            verify(button.enabled, "pressable again after a failure")
            tryCompare(snack, "showing", true)
            compare(snack.message, "İşlem tamamlanamadı. Lütfen tekrar dene.")
            verify(snack.isError)
            compare(String(findChild(snack, "snackBar").color), "#d32f2f")
        }

        function test_noTaskMeansDisabled() {
            const button = createTemporaryObject(buttonComponent, root)
            verify(!button.enabled)
            const iconButton = createTemporaryObject(iconButtonComponent, root)
            verify(!iconButton.enabled)
            iconButton.task = () => null
            verify(iconButton.enabled)
        }

        function test_removedWhileRunningStaysSilent() {
            const button = createTemporaryObject(buttonComponent, root, {
                task: () => testOperations.pending()
            })
            mouseClick(button)
            verify(button.busy)
            button.destroy()
            wait(0)
            testOperations.fail("late failure")
            wait(50)
            verify(!snack.showing)
        }

        function test_promiseSuccess() {
            const button = createTemporaryObject(buttonComponent, root, {
                task: () => new Promise(ok => resolvers.resolve = ok)
            })
            mouseClick(button)
            verify(button.busy)
            resolvers.resolve(1)
            tryCompare(button, "busy", false)
            verify(!snack.showing)
        }
    }
}
