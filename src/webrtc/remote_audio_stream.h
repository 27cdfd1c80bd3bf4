#pragma once
// Audio received from one remote peer (one track), decoded and ready for a
// renderer. Owned by its PeerConnection; renderers keep playing nothing once
// the connection is gone.
#include <QObject>
#include <QString>
#include <memory>

namespace velkari::webrtc {

namespace detail {
class AudioFanout;
}

class RemoteAudioStream : public QObject {
    Q_OBJECT
public:
    RemoteAudioStream(QString id, std::shared_ptr<detail::AudioFanout> fanout, QObject *parent = nullptr);

    QString id() const { return m_id; }
    // The track's enabled flag: a disabled remote track plays nothing.
    bool isEnabled() const;
    void setEnabled(bool enabled);

    std::shared_ptr<detail::AudioFanout> fanout() const { return m_fanout; }
    // RTP packets received so far, also while disabled: audio flows while
    // this grows (a muted microphone's silence too).
    quint64 receivedCount() const;

private:
    QString m_id;
    std::shared_ptr<detail::AudioFanout> m_fanout;
};

} // namespace velkari::webrtc
