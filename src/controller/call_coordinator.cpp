// The one active call: starting, answering and joining, following the
// session, and ending it; the rooms' participants from the hub's room
// events; the incoming-call decision.
#include "call_coordinator.h"

#include "models/ignore_future.h"
#include "controller/change_turn.h"
#include "models/failure_text.h"
#include "controller/session_state.h"
#include "controller/user_preferences.h"
#include "models/api_exception.h"
#include "models/debug_log.h"
#include "realtime/realtime_service.h"

#include <utility>

namespace velkari {

using namespace Qt::StringLiterals;

namespace {
std::optional<QString> nonEmptyText(const std::optional<QString> &text)
{
    if (text && !text->trimmed().isEmpty())
        return text;
    return std::nullopt;
}

constexpr std::chrono::seconds kNoAnswerTimeout{60};

// The title of a direct call once both sides are in it.
QString conversationTitle(const QString &name)
{
    return name + u" ile görüşme"_s;
}

// How a call that ended by itself reads for the user: its failure, else its last status.
struct EndNotice {
    QString message;
    bool isError = false;
};

EndNotice endNoticeOf(const VoiceCallSession &session)
{
    const QString status = session.status();
    const std::optional<QString> error = session.error();
    if (!error)
        return {status, false};
    if (error->startsWith(status))
        return {*error, true};
    return {status + u". "_s + *error, true};
}
} // namespace

CallCoordinator::CallCoordinator(RealtimeService *realtime, UserPreferences *preferences, SessionState *session,
                                 ChangeTurn *turn, QObject *parent)
    : QObject(parent)
    , m_realtime(realtime)
    , m_preferences(preferences)
    , m_session(session)
    , m_turn(turn)
    , m_noAnswer(new QTimer(this))
{
    m_turn->addPart([this] { compare(); }, [this] { announce(); });
    m_noAnswer->setSingleShot(true);
    m_noAnswer->setInterval(kNoAnswerTimeout);
    connect(m_noAnswer, &QTimer::timeout, this, &CallCoordinator::endUnansweredCall);
    if (realtime)
        connect(realtime, &RealtimeService::directSignals, this, &CallCoordinator::handleDirectSignal);
}

void CallCoordinator::setNoAnswerTimeout(std::chrono::milliseconds timeout)
{
    m_noAnswer->setInterval(timeout);
}

QVariant CallCoordinator::activeCallTitleValue() const
{
    return m_activeCallTitle ? QVariant(*m_activeCallTitle) : QVariant();
}

QVariant CallCoordinator::activeCallRoomIdValue() const
{
    return m_activeCallRoomId ? QVariant(*m_activeCallRoomId) : QVariant();
}

void CallCoordinator::compare()
{
    Published now;
    now.activeCall = m_activeCall;
    now.activeCallTitle = m_activeCallTitle;
    now.activeCallRoomId = m_activeCallRoomId;
    now.voiceRoomParticipants = m_voiceRoomParticipants;
    m_before = std::exchange(m_published, now);
}

void CallCoordinator::announce()
{
    const Published before = m_before;
    const Published now = m_published;
    QList<qint64> rooms;
    for (auto it = now.voiceRoomParticipants.cbegin(); it != now.voiceRoomParticipants.cend(); ++it) {
        const auto old = before.voiceRoomParticipants.constFind(it.key());
        if (old == before.voiceRoomParticipants.cend() || *old != it.value())
            rooms.append(it.key());
    }
    for (auto it = before.voiceRoomParticipants.cbegin(); it != before.voiceRoomParticipants.cend(); ++it) {
        if (!now.voiceRoomParticipants.contains(it.key()))
            rooms.append(it.key());
    }
    QPointer<CallCoordinator> self(this);
    const auto emitIf = [&self](bool differs, auto signal) {
        if (self && differs)
            emit(self.data()->*signal)();
    };
    emitIf(before.activeCall != now.activeCall, &CallCoordinator::activeCallChanged);
    emitIf(before.activeCallTitle != now.activeCallTitle, &CallCoordinator::activeCallTitleChanged);
    emitIf(before.activeCallRoomId != now.activeCallRoomId, &CallCoordinator::activeCallRoomIdChanged);
    for (const qint64 room : std::as_const(rooms)) {
        if (self)
            emit self->voiceRoomParticipantsChanged(room);
    }
}

IncomingCallStep CallCoordinator::incomingCallStep(const DirectCallSignal &signal,
                                                   const std::optional<QString> &askedCode, bool dialogOpen,
                                                   bool callLive)
{
    // The caller hung up while the dialog asks: the call is gone, so is the dialog.
    if (signal.type() == u"CallEnded"_s && askedCode && *askedCode == signal.fromCode())
        return IncomingCallStep::closeDialog;
    if (signal.type() != u"IncomingCall"_s)
        return IncomingCallStep::ignore;
    // One dialog at a time; a call that only shows its last status counts as none.
    if (dialogOpen || callLive)
        return IncomingCallStep::reject;
    return IncomingCallStep::ask;
}

IncomingCallStep CallCoordinator::incomingCallStep(const DirectCallSignal &signal,
                                                   const std::optional<QString> &askedCode, bool dialogOpen) const
{
    return incomingCallStep(signal, askedCode, dialogOpen, hasLiveVoiceCall());
}

void CallCoordinator::rejectDetached(const QString &code)
{
    if (m_realtime)
        ignoreFuture(m_realtime->rejectCall(code), u"Call reject skipped"_s);
}

QCoro::Task<bool> CallCoordinator::settleIncomingCall(DirectCallSignal signal, bool accepted)
{
    QPointer<RealtimeService> realtime = m_realtime;
    const QString code = signal.fromCode();
    if (!realtime)
        throw ApiException(u"Gerçek zamanlı bağlantı yok."_s);
    if (!accepted) {
        co_await realtime->rejectCall(code);
        co_return false;
    }
    if (hasLiveVoiceCall()) {
        co_await realtime->rejectCall(code);
        throw ApiException(u"Önce aktif aramayı kapatmalısın."_s);
    }
    const bool started = co_await answerIncomingVoiceCall(signal);
    co_return started;
}

webrtc::AudioConfig CallCoordinator::voiceAudio() const
{
    webrtc::AudioConfig audio = m_voiceAudio;
    audio.inputDevice = m_preferences->inputDevice();
    audio.outputDevice = m_preferences->outputDevice();
    audio.voiceProcessing = m_preferences->voiceProcessing();
    return audio;
}

VoiceCallSession *CallCoordinator::newVoiceSession()
{
    auto *session = new VoiceCallSession(m_realtime, voiceAudio(), this);
    // Push to talk follows the switch during the call too.
    session->setPushToTalk(m_preferences->pushToTalk());
    connect(m_preferences, &UserPreferences::pushToTalkChanged, session,
            [session, preferences = m_preferences] { session->setPushToTalk(preferences->pushToTalk()); });
    return session;
}

bool CallCoordinator::hasLiveVoiceCall() const
{
    return m_startingVoiceCall || (m_activeCall && m_activeCall->active());
}

QList<VoiceRoomParticipant> CallCoordinator::participantsForVoiceRoom(qint64 roomId) const
{
    // A copy: what the caller does with it never reaches the stored list.
    return m_voiceRoomParticipants.value(roomId);
}

QCoro::Task<bool> CallCoordinator::startDirectVoiceCall(AppUser user)
{
    QPointer<CallCoordinator> self(this);
    if (activeCallIsOver()) {
        // Over, but not cleared yet (its notification is still on the way): it counts as none.
        co_await settleEndedCall();
        if (!self)
            co_return false;
    }
    if (m_startingVoiceCall)
        throw ApiException(u"Arama hazırlanıyor. Lütfen bekle."_s);
    if (m_activeCall)
        throw ApiException(u"Devam eden bir arama var. Önce onu kapat."_s);
    VoiceCallSession *session = newVoiceSession();
    QPointer<VoiceCallSession> guard(session);
    m_startingVoiceCall = true;
    m_startingSession = session;
    const QString label = user.label();
    activateVoiceCall(session, label + u" ile arama"_s, std::nullopt);
    m_ringing = Ringing{session, user.velkariCode(), label};
    QCoro::Task<void> start = session->startDirect(user);
    const bool started = co_await finishVoiceStart(session, std::move(start), std::nullopt);
    if (!self)
        co_return false;
    // It rings now, unless the answer came while the offer went out.
    if (started && m_ringing && guard && m_ringing->session == guard)
        m_noAnswer->start();
    co_return started;
}

QCoro::Task<bool> CallCoordinator::answerIncomingVoiceCall(DirectCallSignal signal)
{
    const QString code = signal.fromCode();
    if (hasLiveVoiceCall()) {
        rejectDetached(code);
        throw ApiException(u"Zaten aktif bir aramadasın."_s);
    }
    QPointer<CallCoordinator> self(this);
    if (activeCallIsOver()) {
        co_await settleEndedCall();
        if (!self)
            co_return false;
    }
    if (hasLiveVoiceCall() || m_activeCall) {
        rejectDetached(code);
        throw ApiException(u"Zaten aktif bir aramadasın."_s);
    }
    VoiceCallSession *session = newVoiceSession();
    QPointer<VoiceCallSession> guard(session);
    m_startingVoiceCall = true;
    m_startingSession = session;
    const QString who = nonEmptyText(signal.fromName()).value_or(code);
    activateVoiceCall(session, who + u" arıyor"_s, std::nullopt);
    QCoro::Task<void> start = session->answerDirect(signal);
    const bool started = co_await finishVoiceStart(session, std::move(start), code);
    if (!self)
        co_return false;
    if (started && guard && m_activeCall == guard) {
        m_activeCallTitle = conversationTitle(who);
        m_turn->schedule();
    }
    co_return started;
}

QCoro::Task<bool> CallCoordinator::joinVoiceRoom(VoiceRoom room)
{
    QPointer<CallCoordinator> self(this);
    if (activeCallIsOver()) {
        co_await settleEndedCall();
        if (!self)
            co_return false;
    }
    if (m_startingVoiceCall)
        throw ApiException(u"Arama hazırlanıyor. Lütfen bekle."_s);
    if (m_activeCall)
        throw ApiException(u"Devam eden bir arama var. Önce onu kapat."_s);
    VoiceCallSession *session = newVoiceSession();
    m_startingVoiceCall = true;
    m_startingSession = session;
    activateVoiceCall(session, room.name(), room.id());
    QCoro::Task<void> start = session->joinGroupRoom(room.id());
    const bool started = co_await finishVoiceStart(session, std::move(start), std::nullopt);
    co_return started;
}

QCoro::Task<bool> CallCoordinator::finishVoiceStart(QPointer<VoiceCallSession> session, QCoro::Task<void> start,
                                                    std::optional<QString> answeredCode)
{
    QPointer<CallCoordinator> self(this);
    std::exception_ptr failure;
    try {
        co_await std::move(start);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return false;
    if (m_startingSession == session) {
        m_startingVoiceCall = false;
        m_startingSession = nullptr;
    }
    m_turn->schedule();
    // Ended meanwhile (the bar's end button, sign-out): a cancelled start, not a failure.
    if (!session || m_activeCall != session)
        co_return false;
    // A room join with one unreachable peer keeps the call: the session shows
    // its error, and only a session that stopped running has failed.
    if (!failure && session->active())
        co_return true;
    // The caller must not ring on. An answer that failed ends the call, as a
    // failure after the answer does: it was not refused.
    if (answeredCode)
        endDetached(*answeredCode);
    if (!failure && !session->error()) {
        // The other side hung up or refused while it started: an end, not a failure.
        const EndNotice notice = endNoticeOf(*session);
        co_await clearActiveVoiceCall(false);
        if (self)
            emit self->callEnded(notice.message, notice.isError);
        co_return false;
    }
    if (!failure)
        failure = std::make_exception_ptr(ApiException(session->error().value_or(session->status())));
    co_await clearActiveVoiceCall(false);
    std::rethrow_exception(failure);
}

void CallCoordinator::endDetached(const QString &code)
{
    if (m_realtime)
        ignoreFuture(m_realtime->endCall(code), u"Call end signal skipped"_s);
}

bool CallCoordinator::activeCallIsOver() const
{
    return m_activeCall && !m_activeCall->active() && m_startingSession != m_activeCall;
}

QCoro::Task<void> CallCoordinator::settleEndedCall()
{
    if (!activeCallIsOver())
        co_return;
    QPointer<CallCoordinator> self(this);
    const EndNotice notice = endNoticeOf(*m_activeCall);
    // The session released its media and sent what it had to when it stopped.
    co_await clearActiveVoiceCall(false);
    if (self)
        emit self->callEnded(notice.message, notice.isError);
}

void CallCoordinator::endUnansweredCall()
{
    if (!m_ringing || !m_ringing->session || m_activeCall != m_ringing->session)
        return;
    m_ringing.reset();
    debugLog(u"Outgoing call unanswered: ended"_s);
    // "EndCall" reaches the callee as "CallEnded", which closes its dialog.
    ignoreFuture(clearActiveVoiceCall(true), u"Unanswered call end skipped"_s);
    emit callEnded(u"Cevap yok"_s, false);
}

void CallCoordinator::handleDirectSignal(const DirectCallSignal &signal)
{
    if (!m_ringing || signal.fromCode() != m_ringing->code || signal.type() != u"CallAnswered"_s || !signal.payload())
        return;
    // Answered: no longer ringing, and the call is a conversation now.
    if (m_ringing->session && m_activeCall == m_ringing->session) {
        m_activeCallTitle = conversationTitle(m_ringing->label);
        m_turn->schedule();
    }
    m_ringing.reset();
    m_noAnswer->stop();
}

QCoro::Task<void> CallCoordinator::endActiveVoiceCall()
{
    co_await clearActiveVoiceCall(true);
}

void CallCoordinator::activateVoiceCall(VoiceCallSession *session, QString title, std::optional<qint64> roomId)
{
    m_activeCall = session;
    m_activeCallTitle = std::move(title);
    m_activeCallRoomId = roomId;
    connect(session, &VoiceCallSession::changed, this, &CallCoordinator::handleVoiceCallChanged);
    m_turn->schedule();
}

QCoro::Task<void> CallCoordinator::clearActiveVoiceCall(bool sendSignal)
{
    if (!m_activeCall)
        co_return;
    QPointer<CallCoordinator> self(this);
    QPointer<VoiceCallSession> session = m_activeCall;
    m_activeCall = nullptr;
    m_activeCallTitle.reset();
    m_activeCallRoomId.reset();
    disconnect(session, &VoiceCallSession::changed, this, &CallCoordinator::handleVoiceCallChanged);
    if (m_ringing && m_ringing->session == session) {
        m_ringing.reset();
        m_noAnswer->stop();
    }
    if (m_startingSession == session) {
        m_startingVoiceCall = false;
        m_startingSession = nullptr;
    }
    // Screens let go of the session and its renderers now, before end()
    // releases them; a second end request meanwhile finds no call.
    m_turn->publishNow();
    m_turn->schedule();
    try {
        if (sendSignal)
            co_await session->end();
        else
            co_await session->disposeSession();
    } catch (...) {
        debugLog(u"Voice call close skipped: "_s + failureLogText(std::current_exception()));
    }
    if (session) {
        session->dispose();
        session->deleteLater();
    }
    if (!self)
        co_return;
    // The hub's view of the room the user was in, held while the session wrote it.
    const QList<GroupVoiceRoomEvent> held = std::exchange(m_heldRoomEvents, {});
    for (const GroupVoiceRoomEvent &event : held)
        handleVoiceRoomEvent(event);
    m_session->resumeDeferredReconnect();
    m_turn->schedule();
}

void CallCoordinator::handleVoiceCallChanged()
{
    VoiceCallSession *session = m_activeCall;
    const std::optional<qint64> room = session && session->roomId() ? session->roomId() : m_activeCallRoomId;
    if (room)
        m_voiceRoomParticipants.insert(*room, session ? session->participants() : QList<VoiceRoomParticipant>());
    // The call stopped running (ended by the other side, failed): a reconnect
    // asked for meanwhile can go now.
    m_session->resumeDeferredReconnect();
    m_turn->schedule();
    if (activeCallIsOver())
        ignoreFuture(settleEndedCall(), u"Ended call clear skipped"_s);
}

void CallCoordinator::handleVoiceRoomEvent(const GroupVoiceRoomEvent &event)
{
    // Every room's list is kept, whether or not the user is in that room.
    // The room the user is in follows the session (it lists the participants
    // it is connected to); the hub's events for it wait until the call is cleared.
    const std::optional<qint64> callRoom
        = m_activeCall && m_activeCall->roomId() ? m_activeCall->roomId() : m_activeCallRoomId;
    if (m_activeCall && callRoom == event.roomId()) {
        m_heldRoomEvents.append(event);
        return;
    }
    QList<VoiceRoomParticipant> participants = m_voiceRoomParticipants.value(event.roomId());
    switch (event.type()) {
    case GroupVoiceRoomEventType::participants:
        participants = event.participants();
        break;
    case GroupVoiceRoomEventType::participantJoined: {
        const std::optional<VoiceRoomParticipant> joined = event.participant();
        if (!joined) {
            m_turn->schedule();
            return;
        }
        const QString code = joined->velkariCode();
        participants.removeIf([&code](const VoiceRoomParticipant &p) { return p.velkariCode() == code; });
        participants.append(*joined);
        break;
    }
    case GroupVoiceRoomEventType::participantLeft: {
        const std::optional<QString> code = event.participantCode();
        if (!code) {
            m_turn->schedule();
            return;
        }
        participants.removeIf([&code](const VoiceRoomParticipant &p) { return p.velkariCode() == *code; });
        break;
    }
    case GroupVoiceRoomEventType::invitation:
    case GroupVoiceRoomEventType::joined:
        m_turn->schedule();
        return;
    }
    m_voiceRoomParticipants.insert(event.roomId(), participants);
    m_turn->schedule();
}

} // namespace velkari
