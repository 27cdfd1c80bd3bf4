#pragma once
// RealtimeService: the single hub connection of the signed-in user, with its
// 5-second retry, the decoded hub events on four streams, and the hub methods.
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <memory>

#include "api/api_client.h"
#include "realtime/realtime_records.h"

namespace velkari {
namespace signalr { class HubConnection; }

class RealtimeService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool connected READ connected NOTIFY connectedChanged)
public:
    explicit RealtimeService(VelkariApi *api, QObject *parent = nullptr);
    ~RealtimeService() override;

    bool connected() const;

    QCoro::Task<void> start(); // never throws
    QCoro::Task<void> stop();  // never throws

    // Hub methods; each waits for the server's completion and throws ApiException.
    QCoro::Task<void> callUser(QString code, QString payload);
    QCoro::Task<void> answerCall(QString code, QString payload);
    QCoro::Task<void> rejectCall(QString code);
    QCoro::Task<void> endCall(QString code);
    QCoro::Task<void> sendIceCandidate(QString code, QString payload);
    QCoro::Task<void> joinGroupRoom(qint64 roomId);
    QCoro::Task<void> leaveGroupRoom(qint64 roomId);
    QCoro::Task<void> sendGroupSignal(qint64 roomId, QString targetCode, QString kind, QString payload);

signals:
    void connectedChanged(bool connected);
    // The four broadcast streams. Emitted in a later turn of the event loop than
    // the hub event, in arrival order, whatever the connection type.
    void changes(const velkari::RealtimeMessageChange &change);
    void directSignals(const velkari::DirectCallSignal &signal);
    void groupRoomEvents(const velkari::GroupVoiceRoomEvent &event);
    void groupSignals(const velkari::GroupVoiceSignal &signal);
};

} // namespace velkari
