/*
 * Keeps the enabled flag in the shared fanout, not in the stream, so its other holders see a
 * change; the fanout must not be null.
 */
#include "webrtc/remote_audio_stream.h"

#include "webrtc/detail/audio_fanout.h"

namespace velkari::webrtc {

RemoteAudioStream::RemoteAudioStream(QString id, std::shared_ptr<detail::AudioFanout> fanout, QObject *parent)
    : QObject(parent)
    , id_(std::move(id))
    , fanout_(std::move(fanout))
{
}

bool RemoteAudioStream::isEnabled() const
{
    return fanout_->enabled();
}

void RemoteAudioStream::setEnabled(bool enabled)
{
    fanout_->setEnabled(enabled);
}

} // namespace velkari::webrtc
