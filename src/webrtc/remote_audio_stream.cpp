/*
 * Forwards the enabled flag and the packet count to the shared AudioFanout and keeps no copy, so
 * other holders of the fanout see the same state; the pointer must not be null.
 */
#include "webrtc/remote_audio_stream.h"

#include "webrtc/detail/audio_fanout.h"

namespace velkari::webrtc {

RemoteAudioStream::RemoteAudioStream(QString id, std::shared_ptr<detail::AudioFanout> fanout, QObject *parent)
    : QObject(parent)
    , m_id(std::move(id))
    , m_fanout(std::move(fanout))
{
}

bool RemoteAudioStream::isEnabled() const
{
    return m_fanout->enabled();
}

quint64 RemoteAudioStream::receivedCount() const
{
    return m_fanout->receivedCount();
}

void RemoteAudioStream::setEnabled(bool enabled)
{
    m_fanout->setEnabled(enabled);
}

} // namespace velkari::webrtc
