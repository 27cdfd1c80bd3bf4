#pragma once
// OwnActions: what the hub reports of the user's own doing, which is no news
// to them: their own messages (written from another client of theirs), and a
// "CallEnded" from someone whose call with the user was already over here (the
// user hung up, or the session closed it; the server relays the other side's
// last "EndCall" too). A new call with that person, either way, makes their
// next "CallEnded" news again.
#include <QObject>
#include <QSet>
#include <QString>
#include <optional>

#include "realtime/realtime_records.h"

namespace velkari {

class CallCoordinator;
class RealtimeService;
class SessionState;

class OwnActions : public QObject {
    Q_OBJECT
public:
    OwnActions(RealtimeService *realtime, SessionState *session, QObject *parent = nullptr);

    // Follows the calls the coordinator holds (set once, by the controller).
    void followCalls(CallCoordinator *calls);
    bool isOwn(const RealtimeMessageChange &change) const;
    // The session ended: nothing of it says anything about the next one's calls.
    void forget();

private:
    void onActiveCallChanged();

    SessionState *m_session;
    CallCoordinator *m_calls = nullptr;
    std::optional<QString> m_callPeer; // the partner of the direct call held now
    QSet<QString> m_callsOver; // partners whose last call with the user is over here
};

} // namespace velkari
