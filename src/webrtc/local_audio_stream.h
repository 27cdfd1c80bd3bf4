#pragma once
// The microphone: one audio track, captured in its own pipeline so that a
// device that cannot be opened fails here, at once, and never inside a call.
// It is encoded (Opus, RTP) once, here; peers take the packets through
// PeerConnection::addTrack.
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

typedef struct _GstElement GstElement;

namespace velkari::webrtc {

namespace detail {
class AudioFanout;
class AudioOutput;
class Pipeline;
class Relay;
class Completion;
} // namespace detail

class LocalAudioStream : public QObject {
    Q_OBJECT
public:
    ~LocalAudioStream() override; // releases the device

    QString id() const { return m_id; }
    // The track's enabled flag: a disabled track sends nothing (mute).
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    // Voice processing (echo cancellation, noise suppression, gain control) is on.
    bool isProcessed() const { return m_processed; }

    // The elements of the capture pipeline (empty once stopped).
    QStringList elementFactories() const;

    // Releases the device; the stream sends nothing afterwards. Idempotent.
    void stop();
    bool isStopped() const { return !m_pipeline; }

    // For PeerConnection.
    std::shared_ptr<detail::AudioFanout> fanout() const { return m_fanout; }
    // The RTP ssrc of the encoded stream, fixed before the first packet so that
    // every description can name it, however early it is made.
    unsigned ssrc() const { return m_ssrc; }

Q_SIGNALS:
    void enabledChanged(bool enabled);
    // The device failed after it was opened (unplugged, taken away).
    void ended(const QString &reason);

private:
    friend class MediaDevices;
    LocalAudioStream(QString id, QObject *parent = nullptr);
    void onPipelineError(const QString &error);
    void onFirstAudio();

    QString m_id;
    bool m_enabled = true;
    bool m_processed = false;
    std::unique_ptr<detail::Pipeline> m_pipeline;
    // Muting sends silence, not nothing: the other side tells a muted
    // microphone from a dead path by the packets that keep coming.
    GstElement *m_muter = nullptr;
    std::shared_ptr<detail::AudioFanout> m_fanout;
    std::shared_ptr<detail::AudioOutput> m_output; // the echo probe's pipeline, when processed
    std::shared_ptr<detail::Relay> m_relay;
    detail::Completion *m_opening = nullptr;
    unsigned m_ssrc = 0;
};

} // namespace velkari::webrtc
