/*
 * Links a remote stream's fan-out to one branch of the shared output. The branch applies mute and
 * volume and supplies the level readings.
 */
#include "webrtc/audio_renderer.h"

#include "webrtc/detail/audio_fanout.h"
#include "webrtc/detail/audio_output.h"
#include "webrtc/remote_audio_stream.h"

#include <algorithm>
#include <cmath>

namespace velkari::webrtc {

AudioRenderer::AudioRenderer(std::shared_ptr<detail::AudioOutput> output, QString label, QObject *parent)
    : QObject(parent)
    , m_label(std::move(label))
    , m_branch(output->addBranch(m_label))
{
}

AudioRenderer::~AudioRenderer()
{
    // Detaches while m_branch still exists; the shared fan-out can outlive this object.
    setSource(nullptr);
}

void AudioRenderer::setSource(RemoteAudioStream *stream)
{
    // Uses the held fan-out, since m_source may already be null.
    if (m_sourceFanout)
        m_sourceFanout->removeTarget(m_branch->appsrc());
    m_source = stream;
    m_sourceFanout = stream ? stream->fanout() : nullptr;
    if (m_sourceFanout)
        m_sourceFanout->addTarget(m_branch->appsrc());
}

void AudioRenderer::setMuted(bool muted)
{
    m_muted = muted;
    m_branch->setMuted(muted);
}

void AudioRenderer::setVolume(double volume)
{
    // NaN would pass through clamp unchanged, so it becomes silence; 1.7 becomes 1.0.
    m_volume = std::isnan(volume) ? 0.0 : std::clamp(volume, 0.0, 1.0);
    m_branch->setVolume(m_volume);
}

AudioLevel AudioRenderer::level() const
{
    const detail::LevelReading r = m_branch->reading();
    return {r.rmsDb, r.frequencyHz, r.receiving};
}

} // namespace velkari::webrtc
