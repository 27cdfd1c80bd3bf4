/*
 * Turns direct call signals into an incoming-call dialog with a ring, and the user's decision into
 * an answer to the caller. handleSignal() runs as a coroutine per signal and lets the
 * coordinator's incomingCallStep() choose between ignoring, closing, rejecting and asking. When
 * asking, it waits on a PromptReply; accept(), reject() or a hang-up resolve that reply through
 * answerDialog(), and the waiting coroutine then finishes the call. m_incoming marks the open
 * question, while m_dialogOpen also covers the settling afterwards.
 */
#include "call_listener_state.h"

#include "controller/call_coordinator.h"
#include "controller/screen_services.h"
#include "models/failure_text.h"
#include "models/ignore_future.h"
#include "prompt_reply.h"
#include "webrtc/call_sound.h"

#include <QCoroSignal>
#include <memory>
#include <utility>

namespace velkari {

using namespace Qt::StringLiterals;

namespace {
// Deletes through the event loop, since the coroutine may let go of the reply while a call into
// that object is still on the stack.
struct DeleteLater {
    void operator()(QObject *object) const { object->deleteLater(); }
};
} // namespace

CallListenerState::CallListenerState(QObject *parent)
    : ScreenState(parent)
{
}

CallListenerState::~CallListenerState()
{
    m_ring.reset();
    // The waiting flow learns in a later turn that the listener has gone,
    // and rejects the call then.
    if (PromptReply *reply = m_reply.data())
        QMetaObject::invokeMethod(reply, &PromptReply::dismiss, Qt::QueuedConnection);
}

void CallListenerState::controllerSet(ControllerParts *)
{
    disconnect(m_subscription);
    disconnect(m_endSubscription);
    if (m_controller) {
        // The returned task is dropped: QCoro coroutines start at once and run on without being
        // awaited. The signal is passed by value, so it survives the suspension.
        m_subscription = connect(m_controller->services()->realtime(), &RealtimeService::directSignals, this,
                                 [this](const DirectCallSignal &signal) { handleSignal(signal); });
        // The call's page and bar go with it; what ended it stays readable here.
        m_endSubscription = connect(m_controller->calls(), &CallCoordinator::callEnded, this,
                                    [this](const QString &message, bool isError) { snack(message, isError); });
    }
}

QString CallListenerState::callerName() const
{
    if (!m_incoming)
        return QString();
    const std::optional<QString> name = m_incoming->fromName();
    return name && !name->trimmed().isEmpty() ? *name : m_incoming->fromCode();
}

void CallListenerState::accept()
{
    answerDialog(true);
}

void CallListenerState::reject()
{
    answerDialog(false);
}

void CallListenerState::answerDialog(std::optional<bool> decision)
{
    PromptReply *reply = m_reply.data();
    if (!reply)
        return;
    // The dialog closes and the ring stops now; the flow goes on in a later turn.
    if (m_incoming)
        setIncoming(std::nullopt);
    // true and false are the user's decision; an empty optional means the dialog was closed
    // without one.
    if (decision)
        reply->accept(*decision);
    else
        reply->dismiss();
}

bool CallListenerState::ringing() const
{
    return m_ring && m_ring->playing();
}

void CallListenerState::setIncoming(std::optional<DirectCallSignal> incoming)
{
    m_incoming = std::move(incoming);
    // Rings exactly while the dialog asks: a decision or a hang-up stops it at once.
    if (m_incoming) {
        // A new ring takes the speaker chosen now.
        if ((!m_ring || !m_ring->playing()) && m_controller)
            m_ring = std::make_unique<webrtc::CallSound>(m_controller->calls()->voiceAudio());
        if (m_ring)
            m_ring->play(webrtc::CallSound::Kind::Ring);
    } else if (m_ring) {
        m_ring->stop();
    }
    emit incomingChanged();
}

void CallListenerState::setDialogOpen(bool open)
{
    if (open == m_dialogOpen)
        return;
    m_dialogOpen = open;
    emit dialogOpenChanged();
}

QCoro::Task<void> CallListenerState::handleSignal(DirectCallSignal signal)
{
    QPointer<CallListenerState> self(this);
    QPointer<ControllerParts> controller = m_controller;
    if (!controller)
        co_return;
    QPointer<CallCoordinator> calls = controller->calls();
    const QString code = signal.fromCode();
    const std::optional<QString> asked = m_incoming ? std::optional<QString>(m_incoming->fromCode()) : std::nullopt;
    switch (calls->incomingCallStep(signal, asked, m_dialogOpen)) {
    case IncomingCallStep::ignore:
        co_return;
    case IncomingCallStep::closeDialog:
        // Set before the reply is dismissed, so the waiting coroutine finds the reason when it
        // wakes and settles nothing.
        m_cancelled = true;
        answerDialog(std::nullopt);
        co_return;
    case IncomingCallStep::reject:
        calls->rejectDetached(code);
        co_return;
    case IncomingCallStep::ask:
        break;
    }
    setDialogOpen(true);
    std::unique_ptr<PromptReply, DeleteLater> reply(new PromptReply);
    // m_reply must be in place before setIncoming() announces the question, because answerDialog()
    // discards a decision while it is null.
    m_reply = reply.get();
    setIncoming(signal);
    co_await qCoro(reply.get(), &PromptReply::finished);
    // With the listener destroyed, its members are out of reach and just the locals remain; the
    // caller is still turned down through the coordinator if that is alive.
    if (!self) {
        if (calls)
            calls->rejectDetached(code);
        co_return;
    }
    // The caller hung up: cancelled, nothing to send or show.
    const bool cancelled = std::exchange(m_cancelled, false);
    m_reply = nullptr;
    if (m_incoming)
        setIncoming(std::nullopt);
    if (cancelled) {
        setDialogOpen(false);
        co_return;
    }
    // Both must hold: a reply that was not accepted, or one carrying false, settles as a
    // rejection.
    const bool accepted = reply->accepted() && reply->value().toBool();
    std::exception_ptr failure;
    try {
        if (!calls)
            throw ApiException(u"Gerçek zamanlı bağlantı yok."_s);
        const bool started = co_await calls->settleIncomingCall(signal, accepted);
        if (self && started)
            emit self->callPageWanted();
    } catch (...) {
        // Held back until after the self check, since reportFailure() needs the listener alive.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        reportFailure(failure);
    // Until here m_dialogOpen stays true, so signals arriving during the settling are judged with
    // the dialog still counted as open.
    setDialogOpen(false);
}

} // namespace velkari
