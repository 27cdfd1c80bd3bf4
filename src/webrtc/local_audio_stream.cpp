/*
 * Serves a microphone stream once its pipeline has been built: muting, release, and the two
 * notices that come from the pipeline. While an opening is pending, first audio or an error
 * settles it; later an error stops the capture and is reported through ended().
 */
#include "webrtc/detail/audio_fanout.h"
#include "webrtc/detail/audio_output.h"
#include "webrtc/detail/completion.h"
#include "webrtc/detail/pipeline.h"
#include "webrtc/detail/relay.h"

#include "webrtc/local_audio_stream.h"
#include "webrtc/webrtc_log.h"

#include <QRandomGenerator>

namespace velkari::webrtc {

LocalAudioStream::LocalAudioStream(QString id, QObject *parent)
    : QObject(parent)
    , m_id(std::move(id))
    , m_fanout(std::make_shared<detail::AudioFanout>())
    , m_relay(detail::Relay::create(this))
    , m_ssrc(QRandomGenerator::global()->bounded(1u, 0xffffffffu))
{
}

LocalAudioStream::~LocalAudioStream()
{
    // Detached before the members go, so that no posted notice runs on a half-destroyed stream.
    m_relay->detach();
    stop();
}

void LocalAudioStream::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    if (m_muter)
        g_object_set(m_muter, "mute", gboolean(!enabled), nullptr);
    qCDebug(lcWebrtc).noquote() << m_id << (enabled ? "enabled" : "disabled");
    Q_EMIT enabledChanged(enabled);
}

QStringList LocalAudioStream::elementFactories() const
{
    return m_pipeline ? m_pipeline->elementFactories() : QStringList();
}

void LocalAudioStream::stop()
{
    if (!m_pipeline)
        return;
    // The element belongs to the pipeline, so the pointer must not outlive it; setEnabled() then
    // only records the flag.
    m_muter = nullptr;
    m_pipeline.reset();
    m_output.reset();
    qCDebug(lcWebrtc).noquote() << m_id << "stopped";
}

void LocalAudioStream::onFirstAudio()
{
    if (m_opening)
        m_opening->succeed();
}

void LocalAudioStream::onPipelineError(const QString &error)
{
    if (m_opening) {
        // getUserMedia() is waiting: it stops the stream and throws, so ended() stays silent.
        m_opening->fail(error);
        return;
    }
    if (!m_pipeline)
        return;
    qCWarning(lcWebrtc).noquote() << m_id << "capture failed:" << error;
    stop();
    Q_EMIT ended(error);
}

} // namespace velkari::webrtc
