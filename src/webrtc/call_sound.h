#pragma once
// The short sounds around a call: the ring of an incoming call and the
// ringback while an outgoing call rings. Each loops until stopped, through the
// same playback choice as the calls (the system output, or nothing but a
// measuring sink).
#include "webrtc/audio_config.h"

#include <QObject>
#include <memory>
#include <optional>

namespace velkari::webrtc {

namespace detail {
class Pipeline;
}

class CallSound : public QObject {
    Q_OBJECT
public:
    enum class Kind { Ring, Ringback };

    explicit CallSound(AudioConfig config = {}, QObject *parent = nullptr);
    ~CallSound() override;

    // Starts looping `kind` (another sound playing stops first). A sound that
    // cannot play is logged and skipped: a call never fails for its ring.
    void play(Kind kind);
    // Stops at once; nothing when silent.
    void stop();
    std::optional<Kind> playing() const { return m_kind; }

private:
    AudioConfig m_config;
    std::optional<Kind> m_kind;
    std::unique_ptr<detail::Pipeline> m_pipeline;
};

} // namespace velkari::webrtc
