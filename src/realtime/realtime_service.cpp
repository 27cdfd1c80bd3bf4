// The service's lifecycle: start with its guards, the closed callback, the
// single pending retry, stop, and the hand-over of decoded events to the streams.
#include "realtime/realtime_service.h"

#include "models/api_exception.h"
#include "models/debug_log.h"
#include "models/failure_text.h"
#include "realtime/hub_url.h"
#include "signalr/hub_connection.h"
#include "signalr/hub_error.h"

namespace velkari {

using namespace Qt::StringLiterals;
using signalr::HubConnection;

namespace {
constexpr std::chrono::milliseconds defaultRetryInterval = std::chrono::seconds(5);

} // namespace

RealtimeService::RealtimeService(VelkariApi *api, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_retryTimer(new QTimer(this))
{
    m_retryTimer->setSingleShot(true);
    m_retryTimer->setInterval(defaultRetryInterval);
    connect(m_retryTimer, &QTimer::timeout, this, [this] { (void)start(); });
}

RealtimeService::~RealtimeService() = default;

bool RealtimeService::connected() const
{
    return m_connected;
}

QString RealtimeService::ownCode() const
{
    const std::optional<AppUser> user = m_api ? m_api->currentUser() : std::nullopt;
    return user ? user->velkariCode() : QString();
}

void RealtimeService::setRetryInterval(std::chrono::milliseconds interval)
{
    m_retryTimer->setInterval(interval);
}

bool RealtimeService::retryPending() const
{
    return m_retryTimer->isActive();
}

void RealtimeService::setConnected(bool connected)
{
    if (m_connected == connected)
        return;
    m_connected = connected;
    emit connectedChanged(connected);
}

QCoro::Task<void> RealtimeService::start()
{
    if (m_starting)
        co_return;
    if (!m_api || !m_api->hasSession())
        co_return;
    if (m_connection && m_connection->state() == HubConnection::State::Connected)
        co_return;
    m_starting = true;
    QPointer<RealtimeService> self(this);
    std::exception_ptr failure;
    try {
        const RealtimeConfig config = co_await m_api->realtimeConfig();
        if (!self)
            co_return;
        HubConnection *connection = buildConnection(QUrl(realtime::hubUrlWithPlatform(config.hubUrl())));
        // The earlier connection is closed by now (see the guard above); it
        // only has to go.
        if (HubConnection *previous = std::exchange(m_connection, connection))
            previous->deleteLater();
        const QPointer<HubConnection> started(connection);
        co_await connection->start();
        if (!self)
            co_return;
        // A close between the handshake and here has already armed the retry.
        if (started && started == m_connection && started->state() == HubConnection::State::Connected)
            setConnected(true);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        debugLog(u"Realtime start failed: "_s + failureLogText(failure));
        setConnected(false);
        scheduleRetry();
    }
    m_starting = false;
}

HubConnection *RealtimeService::buildConnection(const QUrl &url)
{
    // Every negotiation and connection asks for a token that is valid now.
    HubConnection::AccessTokenProvider tokenProvider = [api = m_api]() -> QCoro::Task<QString> {
        if (!api)
            throw ApiException(u"Oturum bulunamadı. Lütfen tekrar giriş yap."_s);
        return api->validAccessToken();
    };
    auto *connection = new HubConnection(url, std::move(tokenProvider), {}, this);
    QPointer<RealtimeService> self(this);
    for (const QString &name : realtime::hubEventNames()) {
        connection->on(name, [self, name](const signalr::HubArguments &arguments) {
            if (self)
                self->enqueueEvent(name, arguments);
        });
    }
    connect(connection, &HubConnection::closed, this, [this, connection] { onClosed(connection); });
    return connection;
}

void RealtimeService::onClosed(HubConnection *connection)
{
    // A connection that was replaced or taken out by stop() no longer speaks
    // for the flag: a newer one may be up already.
    if (!m_connection || m_connection == connection)
        setConnected(false);
    scheduleRetry();
}

void RealtimeService::scheduleRetry()
{
    if (!m_api || !m_api->hasSession())
        return;
    if (m_retryTimer->isActive())
        return;
    m_retryTimer->start();
}

QCoro::Task<void> RealtimeService::stop()
{
    m_retryTimer->stop();
    setConnected(false);
    const QPointer<HubConnection> connection = std::exchange(m_connection, nullptr);
    if (!connection)
        co_return;
    try {
        co_await connection->stop();
    } catch (...) {
        // Stopping never fails towards the caller.
    }
    if (connection)
        connection->deleteLater();
}

void RealtimeService::enqueueEvent(const QString &eventName, const signalr::HubArguments &arguments)
{
    QList<realtime::HubRecord> records = realtime::decodeHubEvent(eventName, arguments);
    for (realtime::HubRecord &record : records)
        m_outbox.push_back(std::move(record));
    if (m_outbox.empty() || m_deliveryPosted)
        return;
    // Listeners hear of events in a later turn of the loop, never inside the
    // connection's own dispatch.
    m_deliveryPosted = true;
    QMetaObject::invokeMethod(this, &RealtimeService::deliverEvents, Qt::QueuedConnection);
}

void RealtimeService::deliverEvents()
{
    m_deliveryPosted = false;
    // A listener that spins an event loop must not overtake the records still
    // waiting here: the outer delivery goes on with them in order.
    if (m_delivering)
        return;
    m_delivering = true;
    QPointer<RealtimeService> self(this);
    while (!m_outbox.empty()) {
        const realtime::HubRecord record = std::move(m_outbox.front());
        m_outbox.pop_front();
        switch (record.index()) {
        case 0:
            emit changes(std::get<RealtimeMessageChange>(record));
            break;
        case 1:
            emit directSignals(std::get<DirectCallSignal>(record));
            break;
        case 2:
            emit groupRoomEvents(std::get<GroupVoiceRoomEvent>(record));
            break;
        default:
            emit groupSignals(std::get<GroupVoiceSignal>(record));
            break;
        }
        if (!self)
            return;
    }
    m_delivering = false;
}

} // namespace velkari
