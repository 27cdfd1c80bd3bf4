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

    QString id() const { return id_; }
    // The track's enabled flag: a disabled track sends nothing (mute).
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    // Voice processing (echo cancellation, noise suppression, gain control) is on.
    bool isProcessed() const { return processed_; }

    // The elements of the capture pipeline (empty once stopped).
    QStringList elementFactories() const;

    // Releases the device; the stream sends nothing afterwards. Idempotent.
    void stop();
    bool isStopped() const { return !pipeline_; }

    // For PeerConnection.
    std::shared_ptr<detail::AudioFanout> fanout() const { return fanout_; }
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

    QString id_;
    bool enabled_ = true;
    bool processed_ = false;
    std::unique_ptr<detail::Pipeline> pipeline_;
    GstElement *valve_ = nullptr;
    std::shared_ptr<detail::AudioFanout> fanout_;
    std::shared_ptr<detail::AudioOutput> output_; // the echo probe's pipeline, when processed
    std::shared_ptr<detail::Relay> relay_;
    detail::Completion *opening_ = nullptr;
    unsigned m_ssrc = 0;
};

} // namespace velkari::webrtc
