/*
 * A one-second timer looks up the active call and turns its remote renderers into a single
 * debug-log line; a tick without a call writes nothing.
 */
#include "call_level_log.h"

#include "controller/app_controller.h"
#include "models/debug_log.h"
#include "voice/voice_call_service.h"
#include "webrtc/audio_renderer.h"

namespace velkari {

CallLevelLog::CallLevelLog(VelkariController *controller, QObject *parent)
    : QObject(parent)
    , m_controller(controller)
{
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // The QPointer goes null when the controller is destroyed, so a late tick does nothing.
        if (m_controller && m_controller->activeCall())
            debugLog(levelLine(*m_controller));
    });
    m_timer.start();
}

QString CallLevelLog::levelLine(const VelkariController &controller)
{
    QStringList parts;
    // No call and a call without renderers both leave the list empty, which reads as "none"; two
    // renderers are joined as "A -12.3 dB 660 Hz; B -40.0 dB 0 Hz".
    if (const VoiceCallSession *call = controller.activeCall()) {
        for (const webrtc::AudioRenderer *renderer : call->remoteRenderers()) {
            const webrtc::AudioLevel level = renderer->level();
            parts.append(QStringLiteral("%1 %2 dB %3 Hz")
                             .arg(renderer->label())
                             .arg(level.rmsDb, 0, 'f', 1)
                             .arg(qRound(level.frequencyHz)));
        }
    }
    return QStringLiteral("Call audio levels: ") + (parts.isEmpty() ? QStringLiteral("none") : parts.join(u"; "));
}

} // namespace velkari
