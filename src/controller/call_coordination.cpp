// The one active call: starting, answering and joining, following the
// session, and ending it. At most one session is registered at a time, and
// the controller listens to that one only.
#include "app_controller.h"

#include "controller/background_task.h"
#include "controller/failure_text.h"
#include "models/api_exception.h"
#include "models/debug_log.h"

#include <utility>

namespace velkari {

using namespace Qt::StringLiterals;

namespace {
// "RejectCall" nobody waits for: the caller must stop ringing even when we fail.
QCoro::Task<void> sendRejectCall(QPointer<RealtimeService> realtime, QString code)
{
    try {
        if (realtime)
            co_await realtime->rejectCall(code);
    } catch (...) {
        debugLog(u"Call reject skipped: "_s + failureLogText(std::current_exception()));
    }
}

std::optional<QString> nonEmptyText(const std::optional<QString> &text)
{
    if (text && !text->trimmed().isEmpty())
        return text;
    return std::nullopt;
}
} // namespace

webrtc::AudioConfig VelkariController::voiceAudio() const
{
    webrtc::AudioConfig audio = m_voiceAudio;
    audio.inputDevice = m_preferences->inputDevice();
    audio.outputDevice = m_preferences->outputDevice();
    audio.voiceProcessing = m_preferences->voiceProcessing();
    return audio;
}

VoiceCallSession *VelkariController::_newVoiceSession()
{
    auto *session = new VoiceCallSession(m_realtime, voiceAudio(), this);
    // Push to talk follows the switch during the call too.
    session->setPushToTalk(m_preferences->pushToTalk());
    connect(m_preferences, &UserPreferences::pushToTalkChanged, session,
            [session, preferences = m_preferences] { session->setPushToTalk(preferences->pushToTalk()); });
    return session;
}

bool VelkariController::hasActiveCall() const
{
    return !m_activeCall.isNull();
}

bool VelkariController::hasLiveVoiceCall() const
{
    return _startingVoiceCall || (m_activeCall && m_activeCall->active());
}

QList<VoiceRoomParticipant> VelkariController::participantsForVoiceRoom(qint64 roomId) const
{
    // A copy: what the caller does with it never reaches the stored list.
    return m_voiceRoomParticipants.value(roomId);
}

QCoro::Task<bool> VelkariController::startDirectVoiceCall(AppUser user)
{
    if (_startingVoiceCall)
        throw ApiException(u"Arama hazırlanıyor. Lütfen bekle."_s);
    if (m_activeCall)
        throw ApiException(u"Devam eden bir arama var. Önce onu kapat."_s);
    VoiceCallSession *session = _newVoiceSession();
    _startingVoiceCall = true;
    _startingSession = session;
    _activateVoiceCall(session, user.label() + u" ile arama"_s, std::nullopt);
    QCoro::Task<void> start = session->startDirect(user);
    const bool started = co_await _finishVoiceStart(session, std::move(start), std::nullopt);
    co_return started;
}

QCoro::Task<bool> VelkariController::answerIncomingVoiceCall(DirectCallSignal signal)
{
    const QString code = signal.fromCode();
    if (hasLiveVoiceCall()) {
        sendRejectCall(m_realtime, code);
        throw ApiException(u"Zaten aktif bir aramadasın."_s);
    }
    QPointer<VelkariController> self(this);
    if (m_activeCall) {
        // A call that the other side ended, or that failed, only shows its
        // last status: for an incoming call it counts as none.
        co_await _clearActiveVoiceCall(false);
        if (!self)
            co_return false;
        if (hasLiveVoiceCall() || m_activeCall) {
            sendRejectCall(m_realtime, code);
            throw ApiException(u"Zaten aktif bir aramadasın."_s);
        }
    }
    VoiceCallSession *session = _newVoiceSession();
    _startingVoiceCall = true;
    _startingSession = session;
    const QString who = nonEmptyText(signal.fromName()).value_or(code);
    _activateVoiceCall(session, who + u" arıyor"_s, std::nullopt);
    QCoro::Task<void> start = session->answerDirect(signal);
    const bool started = co_await _finishVoiceStart(session, std::move(start), code);
    co_return started;
}

QCoro::Task<bool> VelkariController::joinVoiceRoom(VoiceRoom room)
{
    if (_startingVoiceCall)
        throw ApiException(u"Arama hazırlanıyor. Lütfen bekle."_s);
    if (m_activeCall)
        throw ApiException(u"Devam eden bir arama var. Önce onu kapat."_s);
    VoiceCallSession *session = _newVoiceSession();
    _startingVoiceCall = true;
    _startingSession = session;
    _activateVoiceCall(session, room.name(), room.id());
    QCoro::Task<void> start = session->joinGroupRoom(room.id());
    const bool started = co_await _finishVoiceStart(session, std::move(start), std::nullopt);
    co_return started;
}

QCoro::Task<bool> VelkariController::_finishVoiceStart(QPointer<VoiceCallSession> session, QCoro::Task<void> start,
                                                       std::optional<QString> rejectCode)
{
    QPointer<VelkariController> self(this);
    std::exception_ptr failure;
    try {
        co_await std::move(start);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return false;
    if (_startingSession == session) {
        _startingVoiceCall = false;
        _startingSession = nullptr;
    }
    _notifySafely();
    // Ended meanwhile (the bar's end button, sign-out): a cancelled start, not a failure.
    if (!session || m_activeCall != session)
        co_return false;
    // A room join with one unreachable peer keeps the call: the session shows
    // its error, and only a session that stopped running has failed.
    if (!failure && session->active())
        co_return true;
    if (!failure)
        failure = std::make_exception_ptr(ApiException(session->error().value_or(session->status())));
    // The caller must not ring on: a failed answer says so to the hub.
    if (rejectCode)
        sendRejectCall(m_realtime, *rejectCode);
    co_await _clearActiveVoiceCall(false);
    std::rethrow_exception(failure);
}

QCoro::Task<void> VelkariController::endActiveVoiceCall()
{
    co_await _clearActiveVoiceCall(true);
}

void VelkariController::_activateVoiceCall(VoiceCallSession *session, QString title, std::optional<qint64> roomId)
{
    m_activeCall = session;
    m_activeCallTitle = std::move(title);
    m_activeCallRoomId = roomId;
    connect(session, &VoiceCallSession::changed, this, &VelkariController::_handleVoiceCallChanged);
    _notifySafely();
}

QCoro::Task<void> VelkariController::_clearActiveVoiceCall(bool sendSignal)
{
    if (!m_activeCall)
        co_return;
    QPointer<VelkariController> self(this);
    QPointer<VoiceCallSession> session = m_activeCall;
    m_activeCall = nullptr;
    m_activeCallTitle.reset();
    m_activeCallRoomId.reset();
    disconnect(session, &VoiceCallSession::changed, this, &VelkariController::_handleVoiceCallChanged);
    if (_startingSession == session) {
        _startingVoiceCall = false;
        _startingSession = nullptr;
    }
    // Screens let go of the session and its renderers now, before end()
    // releases them; a second end request meanwhile finds no call.
    _publish();
    _notifySafely();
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
    const QList<GroupVoiceRoomEvent> held = std::exchange(_heldRoomEvents, {});
    for (const GroupVoiceRoomEvent &event : held)
        _handleVoiceRoomEvent(event);
    if (_realtimeReconnectWanted && !hasLiveVoiceCall()) {
        _realtimeReconnectWanted = false;
        startDetached(reconnectRealtimeChannels());
    }
    _notifySafely();
}

void VelkariController::_handleVoiceCallChanged()
{
    VoiceCallSession *session = m_activeCall;
    const std::optional<qint64> room = session && session->roomId() ? session->roomId() : m_activeCallRoomId;
    if (room)
        m_voiceRoomParticipants.insert(*room, session ? session->participants() : QList<VoiceRoomParticipant>());
    // The call stopped running (ended by the other side, failed): a reconnect
    // asked for meanwhile can go now.
    if (_realtimeReconnectWanted && !hasLiveVoiceCall()) {
        _realtimeReconnectWanted = false;
        startDetached(reconnectRealtimeChannels());
    }
    _notifySafely();
}

QCoro::Task<void> VelkariController::_closeLostSession()
{
    QPointer<VelkariController> self(this);
    co_await endActiveVoiceCall();
    if (!self)
        co_return;
    co_await m_realtime->stop();
}

} // namespace velkari
