/*
 * Feeds a remote stream's audio into its own branch of a shared output by registering the branch's
 * appsrc with the stream's fan-out, and passes mute and volume to that branch.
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
    , label_(std::move(label))
    , branch_(output->addBranch(label_))
{
}

AudioRenderer::~AudioRenderer()
{
    // Must run while branch_ still exists, because detaching needs its appsrc.
    setSource(nullptr);
}

void AudioRenderer::setSource(RemoteAudioStream *stream)
{
    if (sourceFanout_)
        sourceFanout_->removeTarget(branch_->appsrc());
    source_ = stream;
    sourceFanout_ = stream ? stream->fanout() : nullptr;
    if (sourceFanout_)
        sourceFanout_->addTarget(branch_->appsrc());
}

void AudioRenderer::setMuted(bool muted)
{
    muted_ = muted;
    branch_->setMuted(muted);
}

void AudioRenderer::setVolume(double volume)
{
    // std::clamp would let NaN through, so NaN counts as silence; 1.7 becomes 1.0.
    volume_ = std::isnan(volume) ? 0.0 : std::clamp(volume, 0.0, 1.0);
    branch_->setVolume(volume_);
}

AudioLevel AudioRenderer::level() const
{
    const detail::LevelReading r = branch_->reading();
    return {r.rmsDb, r.frequencyHz, r.receiving};
}

} // namespace velkari::webrtc
