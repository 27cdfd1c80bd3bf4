// Real-time receive throughput: hub events per second that RealtimeService
// decodes and puts on its streams, against the official JavaScript SignalR
// client receiving the same burst in the same run.
//
// velkari-devserver runs as its own process with the demo data. A sender
// (a hub connection on a worker thread) relays a burst of room signals and ICE
// candidates to one receiver at a time; the receiver's thread is held while
// the server sends, so the burst waits unread in the socket buffers and the
// figure is the receiver's own speed, not the server's. The clock runs from
// the moment the receiver resumes to its last event.
#include "api/api_client.h"
#include "api/http_client_factory.h"
#include "realtime/realtime_service.h"
#include "signalr/hub_connection.h"
#include "task_runner.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QRegularExpression>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>

using namespace velkari;
using namespace Qt::StringLiterals;

namespace {

constexpr int kEvents = 20000; // per burst: half room signals, half ICE candidates
constexpr int kRounds = 11; // shared, noisy machines: the median of many

// Sleeps between events: processEvents with a time limit never waits, and a
// spinning loop here would take a core from the JavaScript receiver.
bool waitUntil(const std::function<bool()> &done, int timeoutMs = 60000)
{
    QElapsedTimer t;
    t.start();
    QTimer wake; // bounds each wait, so the time-out is seen
    wake.start(20);
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Gives the candidate as JSON text inside a string, so it travels as a string argument and its
// quotes are escaped on the wire. Only seq changes with n.
QString candidate(int n)
{
    return uR"({"candidate":"candidate:842163049 1 udp 1677729535 203.0.113.7 46154 typ srflx raddr 10.0.0.2 rport 46154 generation 0 ufrag sHe3 network-cost 999","sdpMid":"0","sdpMLineIndex":0,"seq":%1})"_s
        .arg(n);
}

// The token is taken by value so that the coroutine's frame owns a copy; a reference could outlive
// the string it refers to. The connection's token provider has to return a task, hence the wrapper
// around a plain value.
QCoro::Task<QString> fixedToken(QString token)
{
    co_return token;
}

// The sending side, on its own thread so it keeps going while a receiver's
// thread is held.
class BurstSender : public QObject {
public:
    // Has to run on the sender's own thread, because the connection becomes a child of this object
    // and a QObject must live in the same thread as its parent. The other methods use
    // m_connection, so open comes first.
    void open(const QUrl &hubUrl, const QString &token, QSemaphore *done, bool *ok)
    {
        signalr::HubConnection::AccessTokenProvider provider = [token] { return fixedToken(token); };
        m_connection = new signalr::HubConnection(hubUrl, std::move(provider), {}, this);
        (void)openTask(done, ok);
    }

    // Relays `count` events to `target`; `done` is released when the server
    // has handled the last one (its completion comes after all earlier ones).
    void burst(qint64 roomId, const QString &target, int count, QSemaphore *done, bool *ok)
    {
        // The loop sends all but the last event without awaiting any, and barrier sends the last.
        // With count 20,000, i runs from 0 to 19,998: 10,000 room signals and 9,999 ICE
        // candidates, and the barrier adds one more room signal.
        for (int i = 0; i + 1 < count; ++i) {
            if (i % 2 == 0)
                (void)m_connection->send(u"SendGroupSignal"_s,
                                         QJsonArray{roomId, target, u"candidate"_s, candidate(i)});
            else
                (void)m_connection->send(u"SendIceCandidate"_s, QJsonArray{target, candidate(i)});
        }
        (void)barrier(roomId, target, count - 1, done, ok);
    }

    // Dropping the returned task does not stop it: a QCoro task starts at once and runs on by
    // itself. Its result reaches the caller through ok and done.
    void call(const QString &target, QSemaphore *done, bool *ok) { (void)callTask(target, done, ok); }
    void join(qint64 roomId, QSemaphore *done, bool *ok) { (void)joinTask(roomId, done, ok); }

private:
    QCoro::Task<void> openTask(QSemaphore *done, bool *ok)
    {
        try {
            co_await m_connection->start();
            *ok = true;
        } catch (const std::exception &e) {
            std::fprintf(stderr, "sender: %s\n", e.what());
        }
        // Released on success and on a caught error alike, or the thread blocked in onSender would
        // never wake. It must stay the last step, since done and ok live on that thread's stack
        // and are gone soon after.
        done->release();
    }

    // The target is copied into the coroutine, because the caller's string need not outlive the
    // first suspension. The offer is a bare placeholder: it only has to set up the call through
    // which the hub relays candidates.
    QCoro::Task<void> callTask(QString target, QSemaphore *done, bool *ok)
    {
        try {
            const QJsonArray arguments{target, u"{\"type\":\"offer\",\"sdp\":\"v=0\"}"_s};
            co_await m_connection->invoke(u"CallUser"_s, arguments);
            *ok = true;
        } catch (const std::exception &e) {
            std::fprintf(stderr, "sender: CallUser: %s\n", e.what());
        }
        done->release();
    }

    QCoro::Task<void> joinTask(qint64 roomId, QSemaphore *done, bool *ok)
    {
        try {
            const QJsonArray arguments{roomId};
            co_await m_connection->invoke(u"JoinGroupRoom"_s, arguments);
            *ok = true;
        } catch (const std::exception &e) {
            std::fprintf(stderr, "sender: JoinGroupRoom: %s\n", e.what());
        }
        done->release();
    }

    // Unlike send, invoke waits for the server's completion, which is what makes this event mark
    // the end of the burst. Its number n is count - 1, so the sequence goes on without a gap from
    // the loop in burst.
    QCoro::Task<void> barrier(qint64 roomId, QString target, int n, QSemaphore *done, bool *ok)
    {
        try {
            const QJsonArray arguments{roomId, target, u"candidate"_s, candidate(n)};
            co_await m_connection->invoke(u"SendGroupSignal"_s, arguments);
            *ok = true;
        } catch (const std::exception &e) {
            std::fprintf(stderr, "sender: burst: %s\n", e.what());
        }
        done->release();
    }

    // Owned through the parent link, so it is deleted with this object, on the sender's thread.
    signalr::HubConnection *m_connection = nullptr;
};

// Runs `work` on the sender's thread and blocks this thread until it is done.
bool onSender(BurstSender *sender, const std::function<void(QSemaphore *, bool *)> &work)
{
    // These locals are shared with the other thread by reference, which works because this
    // function does not return before done is released. The semaphore also makes the write to ok
    // visible here. The sender's thread must be running its event loop, or acquire would block for
    // ever.
    QSemaphore done;
    bool ok = false;
    QMetaObject::invokeMethod(
        sender, [&] { work(&done, &ok); }, Qt::QueuedConnection);
    // No events are handled on this thread while it blocks here. The benchmark relies on that to
    // keep the receiver from reading during a burst.
    done.acquire();
    return ok;
}

// Runs its function when the scope ends, early returns included. Locals are destroyed in reverse
// order, so a Cleanup declared later runs first: in main the sender is stopped before the server.
struct Cleanup {
    std::function<void()> run;
    ~Cleanup() { run(); }
};

struct Server {
    QProcess process;
    QUrl base;
    QString passwordFile;

    bool start(const QString &dir)
    {
        // The password goes to the server as a file path, not as an argument. The same file is
        // read back by password() and handed to the JavaScript receiver, so all sides use one
        // password.
        passwordFile = QDir(dir).filePath(u"demo-password"_s);
        QFile f(passwordFile);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.write("bench-demo-parola-" + QByteArray::number(QCoreApplication::applicationPid()) + "\n");
        f.close();
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Port 0 lets the system pick a free port, so runs do not collide. The real address is
        // then read from the line that the server prints.
        process.start(QStringLiteral(VELKARI_DEVSERVER_PATH),
                      {u"--port"_s, u"0"_s, u"--data"_s, QDir(dir).filePath(u"data"_s), u"--seed-demo"_s,
                       u"--demo-password-file"_s, passwordFile});
        QByteArray out;
        static const QRegularExpression listening(u"listening on (http://\\S+)"_s);
        const bool up = waitUntil(
            [&] {
                // Output can arrive in pieces, so it is collected and searched again from the
                // start each time. The wait also ends when the process exits; base is then still
                // empty and invalid, and start returns false without using up the 30 seconds.
                out += process.readAllStandardOutput();
                const auto m = listening.match(QString::fromUtf8(out));
                if (m.hasMatch())
                    base = QUrl(m.captured(1));
                return m.hasMatch() || process.state() == QProcess::NotRunning;
            },
            30000);
        return up && base.isValid();
    }
    QString password() const
    {
        QFile f(passwordFile);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
    }
};

// Each account gets its own in-memory store, so the signed-in sessions stay apart and nothing is
// written to disk. The security code has to be requested first, since the login sends it along.
std::unique_ptr<VelkariApi> signIn(const QUrl &base, const QString &email, const QString &password)
{
    auto api = std::make_unique<VelkariApi>(std::make_shared<MemoryKeyValueStore>(), createVelkariHttpClient(),
                                            std::make_shared<FixedKeySource>(QByteArray(32, 'b')), base);
    const ApiResult<SecurityChallenge> challenge = test::runTask(api->securityCode(u"login"_s));
    test::runTask(api->login(email, password, challenge.data->code().value_or(QString())));
    return api;
}

// The JavaScript receiver, a node process driven line by line.
struct JsReceiver {
    QProcess process;
    // Bytes that were read but not yet returned. If "ready X\npau" arrives, line() returns "ready
    // X" and keeps "pau" for the next call.
    QByteArray pending;
    QString code;

    // Returns the next full line without surrounding white space, or nothing if the time runs out
    // or the process ends first. Text is decoded only once its newline has arrived, so a UTF-8
    // character split between two reads stays whole.
    std::optional<QString> line(int timeoutMs = 60000)
    {
        std::optional<QString> got;
        waitUntil(
            [&] {
                pending += process.readAllStandardOutput();
                const qsizetype end = pending.indexOf('\n');
                if (end >= 0) {
                    got = QString::fromUtf8(pending.left(end)).trimmed();
                    pending.remove(0, end + 1);
                }
                return got.has_value() || process.state() == QProcess::NotRunning;
            },
            timeoutMs);
        return got;
    }
};

bool installJsClient(const QString &jsDir)
{
    // An installed package is reused, so only the first run needs the network.
    if (QFile::exists(QDir(jsDir).filePath(u"node_modules/@microsoft/signalr/package.json"_s)))
        return true;
    std::printf("installing @microsoft/signalr with npm ci into %s\n", qPrintable(jsDir));
    QProcess npm;
    npm.setWorkingDirectory(jsDir);
    npm.setProcessChannelMode(QProcess::ForwardedChannels);
    npm.start(u"npm"_s, {u"ci"_s, u"--no-audit"_s, u"--no-fund"_s, u"--loglevel=error"_s});
    // If npm cannot be started, waitForFinished returns false, so a machine without it takes the
    // same path as a failed install. The wait is limited to five minutes.
    return npm.waitForFinished(300000) && npm.exitStatus() == QProcess::NormalExit && npm.exitCode() == 0;
}

QString nodeVersion()
{
    QProcess node;
    node.start(u"node"_s, {u"--version"_s});
    node.waitForFinished(10000);
    return QString::fromUtf8(node.readAllStandardOutput()).trimmed();
}

QString rounds(const QList<double> &values)
{
    QStringList out;
    for (double v : values)
        out.append(QString::number(v, 'f', 0));
    return out.join(u' ');
}

// Takes a copy because sorting reorders the list, and rounds() prints the same values in the order
// they were measured. Eleven values give index 5, the true middle; an empty list gives 0.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(u"velkari.*.info=false"_s);
    QTemporaryDir dir;
    Server server;
    if (!server.start(dir.path())) {
        std::fprintf(stderr, "bench_realtime: velkari-devserver did not start\n");
        return 1;
    }
    // Whatever way main ends, the server process goes with it.
    const Cleanup stopServer{[&server] {
        // Asks the process to end and gives it five seconds before the Server object is destroyed.
        server.process.terminate();
        server.process.waitForFinished(5000);
    }};
    const QString password = server.password();
    std::printf("velkari-devserver (own process) at %s; %d events per burst, %d rounds\n",
                qPrintable(server.base.toString()), kEvents, kRounds);

    // Ayşe sends; Mehmet receives with RealtimeService; the administrator with the JavaScript client.
    auto sender = signIn(server.base, u"ayse@velkari.test"_s, password);
    auto receiver = signIn(server.base, u"mehmet@velkari.test"_s, password);
    // The room for the signals comes from the demo data: the first voice room of the sender's
    // first group. Both lookups are checked for an empty list before first() is used.
    const ChatDashboard dashboard = test::runTask(sender->chats());
    if (dashboard.groups().isEmpty()) {
        std::fprintf(stderr, "bench_realtime: the demo group is missing\n");
        return 1;
    }
    const GroupThread thread = test::runTask(sender->groupThread(dashboard.groups().first().id()));
    if (thread.voiceRooms().isEmpty()) {
        std::fprintf(stderr, "bench_realtime: the demo voice room is missing\n");
        return 1;
    }
    const qint64 roomId = thread.voiceRooms().first().id();
    const QString receiverCode = receiver->currentUser()->velkariCode();

    RealtimeService service(receiver.get());
    qint64 received = 0;
    QElapsedTimer clock;
    qint64 lastAt = 0;
    // Both streams feed one counter, since a burst mixes the two kinds. Noting the time at each
    // event leaves the wait loop's own delay after the last event out of the result.
    auto count = [&] {
        ++received;
        lastAt = clock.nsecsElapsed();
    };
    QObject::connect(&service, &RealtimeService::groupSignals, &service, [&](const GroupVoiceSignal &) { count(); });
    QObject::connect(&service, &RealtimeService::directSignals, &service, [&](const DirectCallSignal &) { count(); });
    test::runTask(service.start());
    if (!service.connected()) {
        std::fprintf(stderr, "bench_realtime: RealtimeService did not connect\n");
        return 1;
    }
    // The receiver joins the room before any burst, so that the room signals are relayed to it.
    test::runTask(service.joinGroupRoom(roomId));

    // The JavaScript receiver, when node and the package are there.
    const QString jsDir = QStringLiteral(VELKARI_BENCH_JS_DIR);
    JsReceiver js;
    // The comparison is optional. Without npm, node or a working receiver, the run goes on and
    // prints only the C++ figure.
    bool haveJs = installJsClient(jsDir);
    if (haveJs) {
        js.process.setWorkingDirectory(jsDir);
        js.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        js.process.start(u"node"_s,
                         {QDir(jsDir).filePath(u"burst_receiver.cjs"_s), server.base.toString(),
                          u"admin@velkari.test"_s, server.passwordFile, QString::number(roomId)});
        const std::optional<QString> ready = js.line();
        // The first line must be "ready " followed by the account's code. The prefix is six
        // characters long, so mid(6) leaves the code that the sender calls and addresses.
        haveJs = ready && ready->startsWith(u"ready "_s);
        if (haveJs)
            js.code = ready->mid(6);
        else
            std::fprintf(stderr, "bench_realtime: the JavaScript receiver did not come up: %s\n",
                         qPrintable(ready.value_or(u"(nothing)"_s)));
    } else {
        std::fprintf(stderr, "bench_realtime: npm ci failed; only our figure is printed\n");
    }

    QThread senderThread;
    senderThread.start();
    // Created without a parent, because Qt refuses to move an object that has one to another
    // thread.
    auto *burstSender = new BurstSender;
    burstSender->moveToThread(&senderThread);
    // The sender and its connection are deleted on their own thread, and the blocking call makes
    // sure this is done before the loop is told to quit. The thread has to be finished before
    // senderThread is destroyed.
    const Cleanup stopSender{[&senderThread, burstSender] {
        QMetaObject::invokeMethod(
            burstSender, [burstSender] { delete burstSender; }, Qt::BlockingQueuedConnection);
        senderThread.quit();
        senderThread.wait();
    }};
    const QString token = test::runTask(sender->validAccessToken());
    QUrl hubUrl = server.base.resolved(QUrl(u"hubs/chat?clientPlatform=windows"_s));
    // Each later step runs only if the earlier ones worked, so a failed connection is not followed
    // by calls on it.
    bool ready = onSender(burstSender, [&](QSemaphore *done, bool *ok) { burstSender->open(hubUrl, token, done, ok); });
    // In the room with both receivers, and in a call with each, so the hub
    // relays room signals and ICE candidates to them.
    ready = ready && onSender(burstSender, [&](QSemaphore *done, bool *ok) { burstSender->join(roomId, done, ok); });
    ready = ready
        && onSender(burstSender, [&](QSemaphore *done, bool *ok) { burstSender->call(receiverCode, done, ok); });
    if (haveJs)
        ready
            = ready && onSender(burstSender, [&](QSemaphore *done, bool *ok) { burstSender->call(js.code, done, ok); });
    if (!ready) {
        std::fprintf(stderr, "bench_realtime: the sender could not connect or call\n");
        return 1;
    }
    // The call's own event is taken in here, before the first round sets the counter to zero. If
    // it arrived later, it would count as one of the burst's events.
    waitUntil([&] { return received >= 1; }, 10000); // the IncomingCall

    QList<double> ours;
    QList<double> theirs;
    for (int round = 0; round < kRounds; ++round) {
        // RealtimeService: this thread is held while the server sends.
        received = 0;
        // Returns when the server has handled the whole burst. This thread ran no events
        // meanwhile, so the events are still waiting for it.
        const bool sent = onSender(burstSender, [&](QSemaphore *done, bool *ok) {
            burstSender->burst(roomId, receiverCode, kEvents, done, ok);
        });
        // Started only after the burst has been sent, so the server's time is left out and the
        // clock covers reading, decoding and delivery.
        clock.start();
        const bool all = sent && waitUntil([&] { return received >= kEvents; });
        if (!all) {
            std::fprintf(stderr, "bench_realtime: RealtimeService got %lld of %d events\n", received, kEvents);
            return 1;
        }
        // lastAt is in nanoseconds: 20,000 events with the last one at 100,000,000 ns make 200,000
        // events per second.
        ours.append(kEvents / (lastAt / 1e9));

        if (!haveJs)
            continue;
        // Each round uses a new file name, so the file left by the previous round cannot release
        // the receiver early.
        const QString go = QDir(dir.path()).filePath(u"go-%1"_s.arg(round));
        js.process.write(u"pause %1 %2\n"_s.arg(go).arg(kEvents).toUtf8());
        // The answer is awaited before the burst starts, so that no event is handled ahead of the
        // pause. A missing line compares unequal as well and ends the run.
        if (js.line() != u"paused"_s) {
            std::fprintf(stderr, "bench_realtime: the JavaScript receiver did not pause\n");
            return 1;
        }
        const bool jsSent = onSender(
            burstSender, [&](QSemaphore *done, bool *ok) { burstSender->burst(roomId, js.code, kEvents, done, ok); });
        // The empty file tells the paused receiver to go on. It is created only after onSender has
        // returned, which gives both receivers the same start: the burst sent and waiting.
        QFile(go).open(QIODevice::WriteOnly);
        const std::optional<QString> done = js.line();
        // The answer has three fields: the word done, a count and a time in milliseconds. "done
        // 20000 250" gives 20,000 / 0.25 s = 80,000 events per second. No answer leaves a single
        // empty field and fails the check below.
        const QStringList parts = done.value_or(QString()).split(u' ');
        if (!jsSent || parts.size() != 3 || parts.at(0) != u"done"_s) {
            std::fprintf(stderr, "bench_realtime: the JavaScript receiver answered %s\n",
                         qPrintable(done.value_or(u"nothing"_s)));
            return 1;
        }
        theirs.append(parts.at(1).toDouble() / (parts.at(2).toDouble() / 1000.0));
    }

    std::printf("RealtimeService (C++, decoded onto the streams): %8.0f events/s median (rounds: %s)\n", median(ours),
                qPrintable(rounds(ours)));
    if (haveJs) {
        std::printf("@microsoft/signalr 8.0.7, Node %s (handler only): %8.0f events/s median (rounds: %s)\n",
                    qPrintable(nodeVersion()), median(theirs), qPrintable(rounds(theirs)));
        // A value above 1 means that RealtimeService handled more events per second than the
        // JavaScript client.
        std::printf("ratio ours / JavaScript: %.2f\n", median(ours) / median(theirs));
        js.process.write("quit\n");
        js.process.waitForFinished(5000);
    }

    // The service is stopped while the server is still up; the two Cleanup objects end the sender
    // and then the server after the return.
    test::runTask(service.stop());
    return 0;
}
