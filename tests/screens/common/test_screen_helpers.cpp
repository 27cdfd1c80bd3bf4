// The small pieces every screen leans on: operations that views watch,
// detached work that only logs its failure, image request headers.
#include "auth_headers.h"
#include "models/failure_text.h"
#include "models/ignore_future.h"
#include "log_capture.h"
#include "operation.h"
#include "models/api_exception.h"
#include "signalr/hub_error.h"
#include "webrtc/engine_error.h"
#include "task_runner.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <stdexcept>

using namespace std::chrono_literals;

// Needed because failureTexts carries std::exception_ptr as a test data column, and the column
// type has to be known to Qt's metatype system for addColumn and QFETCH.
Q_DECLARE_METATYPE(std::exception_ptr)

namespace {
// Lets a test decide when a waiting coroutine goes on and how it ends: the signal's argument picks
// success or failure.
class Gate : public QObject {
    Q_OBJECT
signals:
    void open(bool fail);
};

// A QCoro task runs at once up to its first suspension, so it is already listening when this call
// returns and an emit right after it isn't lost. The gate is held by plain pointer and must
// outlive the wait.
QCoro::Task<void> waitFor(Gate *gate)
{
    const bool fail = co_await qCoro(gate, &Gate::open);
    if (fail)
        throw std::runtime_error("boom");
}

// The sleep comes before either outcome, so a failure surfaces only after the caller has the task
// in hand and has passed it on.
QCoro::Task<int> later(int value, bool fail)
{
    co_await QCoro::sleepFor(5ms);
    if (fail)
        throw std::runtime_error("socket closed");
    co_return value;
}
} // namespace

class ScreenHelpersTest : public QObject {
    Q_OBJECT
private slots:
    void operationReportsTheOutcome_data()
    {
        QTest::addColumn<bool>("fail");
        QTest::newRow("success") << false;
        QTest::newRow("failure") << true;
    }
    void operationReportsTheOutcome()
    {
        QFETCH(bool, fail);
        Gate gate;
        std::unique_ptr<velkari::Operation> op(velkari::Operation::start(waitFor(&gate)));
        QVERIFY(op->running());
        // The spy has to be attached before the gate opens, or the one finished signal could pass
        // uncounted.
        QSignalSpy finished(op.get(), &velkari::Operation::finished);
        emit gate.open(fail);
        QTRY_COMPARE(finished.count(), 1);
        QVERIFY(!op->running());
        QCOMPARE(op->failed(), fail);
        // Failures without a text meant for the user read the same generic line.
        QCOMPARE(op->errorMessage(), fail ? QStringLiteral("İşlem tamamlanamadı. Lütfen tekrar dene.") : QString());
    }

    void operationFinishedBeforeAnyoneWatches()
    {
        // The co_return after the throw is never reached, but it makes the lambda a coroutine. The
        // exception is therefore stored in the task instead of escaping from the call itself.
        auto failNow = []() -> QCoro::Task<void> {
            throw std::runtime_error("at once");
            co_return;
        };
        std::unique_ptr<velkari::Operation> op(velkari::Operation::start(failNow()));
        // No event loop has run since start, so the outcome must be readable straight from the
        // handle, without waiting for finished.
        QVERIFY(!op->running());
        QVERIFY(op->failed());
    }

    void operationDroppedByTheViewLetsTheWorkEnd()
    {
        Gate gate;
        // The QPointer turns null when the handle is deleted, while the gate stays alive so that
        // the coroutine can still resume.
        QPointer<velkari::Operation> op = velkari::Operation::start(waitFor(&gate));
        delete op.data();
        emit gate.open(true); // the watcher resumes and must not touch the deleted handle
        // Gives anything queued by the resumed coroutine a chance to run while the handle is
        // already gone.
        QTest::qWait(10);
        QVERIFY(op.isNull());
    }

    // Each failure type once: what a screen shows, what the controller's
    // `error` holds, and the debug-log line of a detached task that fails with it.
    void failureTexts_data()
    {
        // The two fallbacks differ in wording, so each row checks both. In these rows only an
        // ApiException with a text of its own replaces them.
        const QString screen = QStringLiteral("İşlem tamamlanamadı. Lütfen tekrar dene.");
        const QString controller = QStringLiteral("Bir sorun oluştu. Lütfen tekrar dene.");
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<QString>("screenText");
        QTest::addColumn<QString>("controllerText");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("server failure") << std::make_exception_ptr(
            velkari::ApiException(QStringLiteral("Yasaklandın."), 403))
                                        << QStringLiteral("Yasaklandın.") << QStringLiteral("Yasaklandın.")
                                        << QStringLiteral("Skipped: Yasaklandın.");
        // An empty server text counts as none for the user, yet the log line keeps its separator
        // and ends in "Skipped: ".
        QTest::newRow("server failure without text") << std::make_exception_ptr(velkari::ApiException(QString()))
                                                     << screen << controller << QStringLiteral("Skipped: ");
        QTest::newRow("transport failure") << std::make_exception_ptr(
            velkari::TransportException(QStringLiteral("Connection refused"), QNetworkReply::ConnectionRefusedError))
                                           << screen << controller << QStringLiteral("Skipped: Connection refused");
        QTest::newRow("unreadable answer")
            << std::make_exception_ptr(velkari::ResponseFormatException(QStringLiteral("not JSON"))) << screen
            << controller << QStringLiteral("Skipped: not JSON");
        QTest::newRow("aborted by the user")
            << std::make_exception_ptr(velkari::RequestAborted()) << screen << controller
            << QStringLiteral("Skipped: The request was aborted by its caller");
        // The ü checks that non-ASCII text reaches the log intact. The code 401 shows up in none
        // of the expected texts.
        QTest::newRow("hub failure") << std::make_exception_ptr(
            velkari::signalr::HubError(QStringLiteral("Handshake refused: ünknown"), 401))
                                     << screen << controller << QStringLiteral("Skipped: Handshake refused: ünknown");
        QTest::newRow("voice engine failure")
            << std::make_exception_ptr(velkari::webrtc::EngineError(QStringLiteral("webrtcbin missing"))) << screen
            << controller << QStringLiteral("Skipped: webrtcbin missing");
        QTest::newRow("anything else") << std::make_exception_ptr(std::runtime_error("boom")) << screen << controller
                                       << QStringLiteral("Skipped: boom");
        // A thrown int has no what() to read, so the log falls back to "unknown error".
        QTest::newRow("not an exception class")
            << std::make_exception_ptr(42) << screen << controller << QStringLiteral("Skipped: unknown error");
    }
    void failureTexts()
    {
        QFETCH(std::exception_ptr, error);
        QFETCH(QString, screenText);
        QFETCH(QString, controllerText);
        QFETCH(QString, logLine);
        QCOMPARE(velkari::screenFailureMessage(error), screenText);
        QCOMPARE(velkari::controllerErrorText(error), controllerText);
        LogCapture log;
        // The exception comes in as a parameter because parameters are copied into the coroutine
        // frame and survive the sleep. A capture would live in the lambda object instead.
        auto fail = [](std::exception_ptr e) -> QCoro::Task<void> {
            co_await QCoro::sleepFor(1ms);
            std::rethrow_exception(e);
        };
        QCoro::Task<void> failing = fail(error);
        // A task can only be moved, so failing is empty from here on.
        velkari::ignoreFuture(std::move(failing), QStringLiteral("Skipped"));
        // Compares the whole list, so a second log line would fail the row as well.
        QTRY_COMPARE(log.lines(), QStringList{logLine});
    }

    void ignoreFutureLogsOnlyFailures_data()
    {
        QTest::addColumn<bool>("fail");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("success") << false << QStringList();
        QTest::newRow("failure") << true << QStringList{QStringLiteral("Direct read receipt skipped: socket closed")};
    }
    void ignoreFutureLogsOnlyFailures()
    {
        QFETCH(bool, fail);
        QFETCH(QStringList, expected);
        LogCapture log;
        velkari::ignoreFuture(later(1, fail), QStringLiteral("Direct read receipt skipped"));
        // A fixed wait, because the success row expects an empty list: a polling check would pass
        // at once, before the 5 ms in later() are over.
        QTest::qWait(50);
        QCOMPARE(log.lines(), expected);
    }

    void authHeadersCarryTheBearerToken()
    {
        // An empty token gives no header at all, not a bare "Bearer ".
        QCOMPARE(velkari::authHeaders(QString()), QVariantMap());
        const QVariantMap headers = velkari::authHeaders(QStringLiteral("abc"));
        QCOMPARE(headers.size(), 1);
        QCOMPARE(headers.value(QStringLiteral("Authorization")).toString(), QStringLiteral("Bearer abc"));
    }

    void sameOrigin_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        QTest::newRow("path differs") << "https://chat.example/api/mobile/"
                                      << "https://chat.example/uploads/a.png" << true;
        // Host case is ignored and a missing port counts as the scheme's default, so https without
        // a port equals :443.
        QTest::newRow("default port") << "https://chat.example/"
                                      << "https://CHAT.example:443/x" << true;
        QTest::newRow("other host") << "https://chat.example/"
                                    << "https://cdn.example/x" << false;
        // The host must match as a whole; sharing a beginning is not enough.
        QTest::newRow("lookalike host") << "https://chat.example/"
                                        << "https://chat.example.evil.test/x" << false;
        QTest::newRow("other scheme") << "https://chat.example/"
                                      << "http://chat.example/x" << false;
        QTest::newRow("other port") << "http://127.0.0.1:8080/"
                                    << "http://127.0.0.1:8081/x" << false;
        // An empty address has no origin and so matches nothing.
        QTest::newRow("no origin set") << ""
                                       << "http://127.0.0.1:8080/x" << false;
    }
    void sameOrigin()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        // Column b is passed first and column a second, the reverse of their order in the rows.
        QCOMPARE(velkari::sameOrigin(QUrl(b), QUrl(a)), same);
    }
};

// Runs without a GUI application; the core event loop is enough for the timers and the QTRY
// checks.
QTEST_GUILESS_MAIN(ScreenHelpersTest)
#include "test_screen_helpers.moc"
