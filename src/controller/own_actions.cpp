/*
 * Decides whether a hub change is the user's own doing, from the sender's identity and from a set
 * of partners whose call is over here. The set gains a code when the held call's partner changes,
 * and loses it when a call with that partner starts from either side.
 */
#include "own_actions.h"

#include "controller/call_coordinator.h"
#include "controller/session_state.h"
#include "realtime/realtime_service.h"

namespace velkari {

namespace {
// The change id of a call change is "<hub event>:<other party's code>:<payload hash>".
bool isCallEndFrom(const RealtimeMessageChange &change, const QString &code)
{
    // The closing colon makes the code match whole: "AB1" does not match a change for "AB12".
    return change.eventType() == QLatin1String("call")
        && change.changeId().value_or(QString()).startsWith(QStringLiteral("CallEnded:") + code + QLatin1Char(':'));
}
} // namespace

OwnActions::OwnActions(RealtimeService *realtime, SessionState *session, QObject *parent)
    : QObject(parent)
    , m_session(session)
{
    // Someone who rings again starts a call whose end is news.
    connect(realtime, &RealtimeService::directSignals, this, [this](const DirectCallSignal &signal) {
        if (signal.type() == QLatin1String("IncomingCall"))
            m_callsOver.remove(signal.fromCode());
    });
}

void OwnActions::followCalls(CallCoordinator *calls)
{
    m_calls = calls;
    connect(calls, &CallCoordinator::activeCallChanged, this, &OwnActions::onActiveCallChanged);
}

void OwnActions::onActiveCallChanged()
{
    // A call without a partner code counts the same as no call, so moving to one also ends the
    // previous partner's call here.
    const VoiceCallSession *call = m_calls ? m_calls->activeCall() : nullptr;
    const std::optional<QString> peer = call ? call->peerCode() : std::nullopt;
    if (peer == m_callPeer)
        return;
    // The call with the previous partner is over here, however it ended.
    if (m_callPeer)
        m_callsOver.insert(*m_callPeer);
    m_callPeer = peer;
    // Covers calls the user places, for which no IncomingCall arrives. Going straight from A to B
    // leaves A in the set and B out of it.
    if (peer)
        m_callsOver.remove(*peer);
}

bool OwnActions::isOwn(const RealtimeMessageChange &change) const
{
    const std::optional<AppUser> user = m_session->user();
    if (user) {
        const std::optional<QString> senderCode = change.senderCode();
        // An empty sender code is not compared, and the sender id can still decide.
        if (senderCode && !senderCode->isEmpty() && *senderCode == user->velkariCode())
            return true;
        if (change.senderId() && *change.senderId() == user->id())
            return true;
    }
    for (const QString &code : m_callsOver)
        if (isCallEndFrom(change, code))
            return true;
    return false;
}

void OwnActions::forget()
{
    m_callsOver.clear();
}

} // namespace velkari
