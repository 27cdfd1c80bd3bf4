#pragma once
// What `velkari-cli listen` prints: every record the real-time streams deliver
// as one JSON line, and the connection state whenever it changes.
#include <QObject>
#include <QPointer>
#include <optional>

#include "api/api_client.h"
#include "realtime/hub_events.h"
#include "realtime/realtime_service.h"

namespace velkari::cli {

class ListenPrinter : public QObject {
    Q_OBJECT
public:
    // Finishes after `limit` records (none: never), or when the session ends.
    ListenPrinter(RealtimeService *service, VelkariApi *api, std::optional<qint64> limit, QObject *parent = nullptr);

    void printConnected(bool connected);
    bool sessionLost() const { return m_sessionLost; }
    bool isFinished() const { return m_finished; }

signals:
    void finished();

private:
    void print(const realtime::HubRecord &record);

    QPointer<VelkariApi> m_api;
    std::optional<qint64> m_limit;
    qint64 m_printed = 0;
    bool m_sessionLost = false;
    bool m_finished = false;
};

} // namespace velkari::cli
