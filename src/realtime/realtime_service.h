#pragma once
// RealtimeService: the single hub connection of the signed-in user, with its
// 5-second retry, the decoded hub events on four streams, and the hub methods.
#include <QCoroTask>
#include <QJsonArray>
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <deque>
#include <memory>

#include "api/api_client.h"
#include "realtime/hub_events.h"
#include "realtime/realtime_records.h"

namespace velkari {
namespace signalr {
class HubConnection;
}

class RealtimeService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool connected READ connected NOTIFY connectedChanged)
public:
    explicit RealtimeService(VelkariApi *api, QObject *parent = nullptr);
    ~RealtimeService() override;

    bool connected() const;
    // The signed-in user's public code, empty when nobody is signed in; the
    // voice rooms settle offer collisions with it.
    QString ownCode() const;

    QCoro::Task<void> start(); // never throws
    QCoro::Task<void> stop(); // never throws

    // Hub methods; each waits for the server's completion and throws ApiException.
    QCoro::Task<void> callUser(QString code, QString payload);
    QCoro::Task<void> answerCall(QString code, QString payload);
    QCoro::Task<void> rejectCall(QString code);
    QCoro::Task<void> endCall(QString code);
    QCoro::Task<void> sendIceCandidate(QString code, QString payload);
    QCoro::Task<void> joinGroupRoom(qint64 roomId);
    QCoro::Task<void> leaveGroupRoom(qint64 roomId);
    QCoro::Task<void> sendGroupSignal(qint64 roomId, QString targetCode, QString kind, QString payload);

    // Any hub method by name, giving the completion's result; for diagnostics
    // (velkari-cli invoke). The application uses the methods above.
    QCoro::Task<QJsonValue> invoke(QString method, QJsonArray arguments);

    // The pause before the next start after a failure or a close (5 s).
    void setRetryInterval(std::chrono::milliseconds interval);
    // A retry is armed and has not fired yet.
    bool retryPending() const;

signals:
    void connectedChanged(bool connected);
    // The four broadcast streams. Emitted in a later turn of the event loop than
    // the hub event, in arrival order, whatever the connection type.
    void changes(const velkari::RealtimeMessageChange &change);
    void directSignals(const velkari::DirectCallSignal &signal);
    void groupRoomEvents(const velkari::GroupVoiceRoomEvent &event);
    void groupSignals(const velkari::GroupVoiceSignal &signal);

private:
    void scheduleRetry();
    QCoro::Task<signalr::HubConnection *> readyConnection();
    QCoro::Task<QJsonValue> invokeWhenReady(QString method, QJsonArray arguments);
    QCoro::Task<void> invokeWithoutResult(QString method, QJsonArray arguments);

    signalr::HubConnection *buildConnection(const QUrl &url);
    void onClosed(signalr::HubConnection *connection);
    void setConnected(bool connected);
    void enqueueEvent(const QString &eventName, const signalr::HubArguments &arguments);
    void deliverEvents();

    QPointer<VelkariApi> m_api;
    bool m_connected = false;
    QPointer<signalr::HubConnection> m_connection;
    QTimer *m_retryTimer = nullptr;
    bool m_starting = false;

    // Decoded records waiting for their turn on the streams, oldest first.
    std::deque<realtime::HubRecord> m_outbox;
    bool m_deliveryPosted = false;
    bool m_delivering = false;
};

} // namespace velkari
