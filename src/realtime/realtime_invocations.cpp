// The hub methods the client invokes, on a connection that is ready or a clear error.
#include "realtime/realtime_service.h"

#include "models/api_exception.h"
#include "models/debug_log.h"
#include "signalr/hub_connection.h"
#include "signalr/hub_error.h"

#include <QCoroTimer>

namespace velkari {

using namespace Qt::StringLiterals;
using signalr::HubConnection;

namespace {
// Twenty pauses of 100 ms give a connection about two seconds to come up, on top of the time
// start() itself takes.
constexpr int readyPolls = 20;
constexpr std::chrono::milliseconds readyPollInterval(100);

ApiException noSession()
{
    return ApiException(u"Oturum bulunamadı. Lütfen tekrar giriş yap."_s);
}

ApiException notReady()
{
    return ApiException(u"Gerçek zamanlı bağlantı hazır değil."_s);
}
} // namespace

// Gives a connection that was Connected when last looked at, or throws an ApiException; it never
// returns null. The service keeps ownership, so a caller that suspends again must guard the
// pointer.
QCoro::Task<HubConnection *> RealtimeService::readyConnection()
{
    // start() returns silently without a session, so without this test the caller would wait out
    // all the polls and then get the less exact "not ready" text.
    if (!m_api || !m_api->hasSession())
        throw noSession();
    QPointer<RealtimeService> self(this);
    // A failed start does not throw here: start() logs it and arms the retry, and the loop below
    // finds no connected hub.
    co_await start();
    if (!self)
        throw notReady();
    // Another start may be running: watch for its connection a little while.
    for (int waits = 0;; ++waits) {
        // m_connection is read afresh on each turn, since a running start() may replace it and
        // stop() may clear it during the sleep.
        if (m_connection && m_connection->state() == HubConnection::State::Connected)
            co_return m_connection.data();
        // Tested after the look and before the sleep, so the last sleep is still followed by a
        // look: 21 looks, 20 sleeps.
        if (waits >= readyPolls)
            break;
        co_await QCoro::sleepFor(readyPollInterval);
        if (!self)
            throw notReady();
    }
    throw notReady();
}

QCoro::Task<QJsonValue> RealtimeService::invokeWhenReady(QString method, QJsonArray arguments)
{
    // Outside the try, so a missing session or connection reaches the caller with its own text and
    // without the log line below. From here on no member is used.
    HubConnection *ready = co_await readyConnection();
    const QPointer<HubConnection> connection(ready);
    QString failure;
    try {
        if (!connection)
            throw signalr::HubError(u"The hub connection went away."_s);
        const QJsonValue result = co_await connection->invoke(method, arguments);
        co_return result;
    } catch (const signalr::HubError &e) {
        failure = e.message();
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    debugLog(u"Realtime invoke "_s + method + u" failed: "_s + failure);
    // As an ApiException, the hub's text is what controllerErrorText and screenFailureMessage
    // show, unless it is empty.
    throw ApiException(failure);
}

QCoro::Task<QJsonValue> RealtimeService::invoke(QString method, QJsonArray arguments)
{
    return invokeWhenReady(std::move(method), std::move(arguments));
}

QCoro::Task<void> RealtimeService::invokeWithoutResult(QString method, QJsonArray arguments)
{
    // Only the result is dropped; a failure still reaches whoever awaits this task.
    co_await invokeWhenReady(std::move(method), std::move(arguments));
}

// Plain functions that hand their arguments on: g++ 12 mishandles a braced
// argument list built inside a coroutine.
QCoro::Task<void> RealtimeService::callUser(QString code, QString payload)
{
    return invokeWithoutResult(u"CallUser"_s, QJsonArray{code, payload});
}

QCoro::Task<void> RealtimeService::answerCall(QString code, QString payload)
{
    return invokeWithoutResult(u"AnswerCall"_s, QJsonArray{code, payload});
}

QCoro::Task<void> RealtimeService::rejectCall(QString code)
{
    return invokeWithoutResult(u"RejectCall"_s, QJsonArray{code});
}

QCoro::Task<void> RealtimeService::endCall(QString code)
{
    return invokeWithoutResult(u"EndCall"_s, QJsonArray{code});
}

QCoro::Task<void> RealtimeService::sendIceCandidate(QString code, QString payload)
{
    return invokeWithoutResult(u"SendIceCandidate"_s, QJsonArray{code, payload});
}

QCoro::Task<void> RealtimeService::joinGroupRoom(qint64 roomId)
{
    return invokeWithoutResult(u"JoinGroupRoom"_s, QJsonArray{roomId});
}

QCoro::Task<void> RealtimeService::leaveGroupRoom(qint64 roomId)
{
    return invokeWithoutResult(u"LeaveGroupRoom"_s, QJsonArray{roomId});
}

QCoro::Task<void> RealtimeService::sendGroupSignal(qint64 roomId, QString targetCode, QString kind, QString payload)
{
    // The arguments are matched by position, so their order matters; roomId travels as a JSON
    // number, the others as strings.
    return invokeWithoutResult(u"SendGroupSignal"_s, QJsonArray{roomId, targetCode, kind, payload});
}

} // namespace velkari
