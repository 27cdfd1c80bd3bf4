#pragma once
// The system's microphones and speakers, as GStreamer's device monitor sees
// them. Each has an identifier that stays the same across runs (the sound
// server's node or device name, the Windows device id), so a choice can be
// remembered; "" stands for the system's default device.
#include <QList>
#include <QString>

namespace velkari::webrtc {

enum class AudioDeviceKind {
    Microphone, // "Audio/Source"
    Speaker, // "Audio/Sink"
};

struct AudioDevice {
    QString id;
    QString name;
    friend bool operator==(const AudioDevice &, const AudioDevice &) = default;
};

// Probes the system synchronously (a sound server may take a moment to
// answer): call it off the GUI thread. Empty when there is no device. Calls
// open their chosen devices from the last listing.
QList<AudioDevice> listAudioDevices(AudioDeviceKind kind);

// Echo cancellation, noise suppression and gain control need webrtcdsp and
// its echo probe.
bool voiceProcessingAvailable();

} // namespace velkari::webrtc
