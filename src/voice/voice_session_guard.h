#pragma once
// Shared by the session's flows: after every wait, a flow goes on only while
// its session exists and has not been closed; otherwise it unwinds quietly.
// Also what the direct-call and room flows both need to signal.
#include "webrtc/session_description.h"

#include <QPointer>
#include <QString>
#include <exception>

namespace velkari {

class VoiceCallSession;
class RealtimeService;

namespace voice_detail {

// Thrown to unwind a flow whose session went away or was closed meanwhile.
struct SessionGone {};

template <typename Session> void ensureRunning(const QPointer<Session> &session)
{
    if (!session || session->isClosed())
        throw SessionGone{};
}

// The text of a failure for the debug log.
QString describe(std::exception_ptr error);

// Offers and answers carry audio only.
webrtc::OfferOptions audioOnly();

// The hub, or ApiException "Gerçek zamanlı bağlantı yok." when it is gone.
RealtimeService *requireRealtime(const QPointer<RealtimeService> &realtime);

} // namespace voice_detail
} // namespace velkari
