#pragma once
// What the HubConnection tests share: token providers, fast time-outs, record
// texts, and the capture of the library's log (no token may reach it).
#include "scripted_hub.h"
#include "task_runner.h"

#include "signalr/hub_connection.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <memory>

namespace velkari::test::hub {

using namespace velkari::signalr;
using namespace std::chrono_literals;
using velkari::test::runTask;
using velkari::test::ScriptedHub;

inline const QChar RS(0x1e);

inline QCoro::Task<QString> nextToken(std::shared_ptr<int> calls)
{
    co_return QStringLiteral("user-token-%1").arg(++*calls);
}

inline QCoro::Task<QString> endlessToken()
{
    co_await QCoro::sleepFor(1h);
    co_return QString();
}

// Counts the calls of the access-token provider; every call gives a new token.
struct Tokens {
    std::shared_ptr<int> calls = std::make_shared<int>(0);
    HubConnection::AccessTokenProvider provider() const
    {
        auto counter = calls;
        return [counter] { return nextToken(counter); };
    }
};

inline HubConnectionOptions fastOptions()
{
    HubConnectionOptions options;
    options.negotiateTimeout = 5s;
    options.connectTimeout = 5s;
    options.handshakeTimeout = 5s;
    options.closeTimeout = 300ms;
    return options;
}

// The HubError text of a task that must fail; "no failure" when it succeeded.
inline QString failureOf(QCoro::Task<void> task, std::chrono::milliseconds timeout = 5s)
{
    try {
        runTask(std::move(task), timeout);
    } catch (const HubError &error) {
        return error.message();
    } catch (const std::exception &error) {
        return QStringLiteral("unexpected exception: ") + QString::fromUtf8(error.what());
    }
    return QStringLiteral("no failure");
}

inline QString compact(const QJsonValue &value)
{
    if (value.isUndefined())
        return QStringLiteral("undefined");
    const QString list = QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
    return list.mid(1, list.size() - 2);
}

inline QString compact(const QJsonArray &array)
{
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

inline QString compact(const HubArguments &arguments)
{
    return compact(toJsonArray(arguments));
}

inline QString invocation(const QString &target, const QJsonArray &arguments, const QString &id = {})
{
    QJsonObject object{{"type", 1}, {"target", target}, {"arguments", arguments}};
    if (!id.isEmpty())
        object.insert("invocationId", id);
    return ScriptedHub::record(object);
}

inline QString notify(int n)
{
    return invocation("Notify", QJsonArray{n});
}

// Collects the library's log lines, to check what it writes and that no
// token ever reaches the log.
inline QStringList capturedLog;
inline QtMessageHandler previousHandler = nullptr;

inline void captureLog(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (context.category && QByteArray(context.category) == "velkari.signalr")
        capturedLog.append(message);
    if (previousHandler)
        previousHandler(type, context, message);
}

// Each test captures the log from init() and checks it in cleanup().
inline void startLogCapture()
{
    capturedLog.clear();
    previousHandler = qInstallMessageHandler(captureLog);
}

inline void checkLogHoldsNoToken()
{
    qInstallMessageHandler(previousHandler);
    for (const QString &line : std::as_const(capturedLog)) {
        QVERIFY2(!line.contains("user-token") && !line.contains("redirect-token") && !line.contains("token-"),
                 qPrintable(line));
    }
}

} // namespace velkari::test::hub
