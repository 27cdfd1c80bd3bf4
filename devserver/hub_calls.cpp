// Direct calls: the hub remembers who called whom, so answers, rejections, ends and
// ICE candidates reach only the other party of a call that exists.
#include "hub.h"

#include "messages.h"
#include "server_core.h"

namespace velkari::devserver {

// Puts the smaller id first so both directions of a call share one entry: callKey(7, 3) and
// callKey(3, 7) both give "3:7". The direction lost here is kept in the entry's callerId and
// calleeId.
QString Hub::callKey(qint64 a, qint64 b)
{
    return QStringLiteral("%1:%2").arg(qMin(a, b)).arg(qMax(a, b));
}

// Each refusal throws before m_calls is touched, so a call that was turned down leaves no entry
// for an answer or an ICE candidate to match.
void Hub::callUser(Connection &c, const QJsonArray &args)
{
    const QString method = QStringLiteral("CallUser");
    const QString code = hubText(args, 0, method, 64);
    const QString payload = hubText(args, 1, method);
    const QVariant calleeId = m_core.db.scalar(QStringLiteral("SELECT id FROM users WHERE code = ?"), {code});
    if (!calleeId.isValid())
        throw HubError{msg::kUserNotFound};
    const qint64 callee = calleeId.toLongLong();
    if (callee == c.userId)
        throw HubError{msg::kHubSelfCall};
    if (m_core.isBlockedEitherWay(c.userId, callee))
        throw HubError{msg::kHubBlocked};
    if (!isOnline(callee))
        throw HubError{msg::kHubOffline};
    // The entry is stored before the callee is told, so that an answer can find it. A new call
    // between the same two users, in either direction, replaces the old entry and starts as
    // unanswered.
    m_calls.insert(callKey(c.userId, callee), Call{c.userId, callee, false});
    sendToUser(callee, QStringLiteral("IncomingCall"), QJsonArray{c.code, m_core.displayNameOf(c.userId), payload});
}

void Hub::answerCall(Connection &c, const QJsonArray &args)
{
    const QString method = QStringLiteral("AnswerCall");
    const QString code = hubText(args, 0, method, 64);
    const QString payload = hubText(args, 1, method);
    const QVariant callerId = m_core.db.scalar(QStringLiteral("SELECT id FROM users WHERE code = ?"), {code});
    // An unknown code and a missing call both end up as end(), so the test below handles them
    // alike.
    auto it = callerId.isValid() ? m_calls.find(callKey(c.userId, callerId.toLongLong())) : m_calls.end();
    // The key is the same for both parties, so the calleeId test is what stops a caller from
    // answering their own call.
    if (it == m_calls.end() || it->calleeId != c.userId)
        throw HubError{msg::kHubNoCall};
    it->answered = true;
    sendToUser(it->callerId, QStringLiteral("CallAnswered"), QJsonArray{c.code, payload});
}

void Hub::rejectCall(Connection &c, const QJsonArray &args)
{
    const QString code = hubText(args, 0, QStringLiteral("RejectCall"), 64);
    const QVariant callerId = m_core.db.scalar(QStringLiteral("SELECT id FROM users WHERE code = ?"), {code});
    if (!callerId.isValid())
        return;
    const auto it = m_calls.constFind(callKey(c.userId, callerId.toLongLong()));
    // Rejecting a call that already ended is no error: the caller may have hung up first.
    if (it == m_calls.constEnd() || it->calleeId != c.userId)
        return;
    // Copied out first, because erase invalidates the iterator.
    const qint64 caller = it->callerId;
    m_calls.erase(it);
    sendToUser(caller, QStringLiteral("CallRejected"), QJsonArray{c.code});
}

// Either party may end the call, ringing or answered: only the pair is looked up, not the
// direction or the answered flag.
void Hub::endCall(Connection &c, const QJsonArray &args)
{
    const QString code = hubText(args, 0, QStringLiteral("EndCall"), 64);
    const QVariant otherId = m_core.db.scalar(QStringLiteral("SELECT id FROM users WHERE code = ?"), {code});
    if (!otherId.isValid())
        return;
    // Ending twice, or after a rejection, is allowed and relays nothing.
    if (m_calls.remove(callKey(c.userId, otherId.toLongLong())) > 0)
        sendToUser(otherId.toLongLong(), QStringLiteral("CallEnded"), QJsonArray{c.code});
}

// The call need not be answered yet, so candidates can flow while it is still ringing.
void Hub::sendIceCandidate(Connection &c, const QJsonArray &args)
{
    const QString method = QStringLiteral("SendIceCandidate");
    const QString code = hubText(args, 0, method, 64);
    const QString payload = hubText(args, 1, method);
    const QVariant otherId = m_core.db.scalar(QStringLiteral("SELECT id FROM users WHERE code = ?"), {code});
    if (!otherId.isValid() || !m_calls.contains(callKey(c.userId, otherId.toLongLong())))
        throw HubError{msg::kHubNoCall};
    sendToUser(otherId.toLongLong(), QStringLiteral("IceCandidate"), QJsonArray{c.code, payload});
}

void Hub::endCallsOf(qint64 userId)
{
    const QString code = m_core.codeOf(userId);
    for (auto it = m_calls.begin(); it != m_calls.end();) {
        if (it->callerId == userId || it->calleeId == userId) {
            const qint64 other = it->callerId == userId ? it->calleeId : it->callerId;
            // erase returns the next entry, so only the other branch advances the iterator. The
            // other party's id has to be read before this.
            it = m_calls.erase(it);
            sendToUser(other, QStringLiteral("CallEnded"), QJsonArray{code});
        } else {
            ++it;
        }
    }
}

} // namespace velkari::devserver
