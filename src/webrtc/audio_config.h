#pragma once
// Where the engine takes its microphone audio from and where remote audio goes.
// The system devices by default; tests and diagnostics use a tone as the
// microphone and a sink that only measures what arrives. The tone and the
// measuring sink win over a chosen device.
#include <QString>

namespace velkari::webrtc {

struct AudioConfig {
    enum class Source {
        System, // the default capture device (autoaudiosrc)
        TestTone, // a sine tone of toneFrequency (audiotestsrc)
        Missing, // a device that cannot be opened: the "no microphone" case
    };
    enum class Sink {
        System, // the default playback device (autoaudiosink)
        Measure, // no playback; renderers still measure what they receive
    };

    Source source = Source::System;
    double toneFrequency = 440.0;
    double toneVolume = 0.3;
    Sink sink = Sink::System;
    // Identifiers from listAudioDevices(); "" is the system's default. A
    // device that is gone falls back to the default.
    QString inputDevice;
    QString outputDevice;
    // Echo cancellation, noise suppression and gain control, where the engine
    // has them. Off leaves the processor and its echo probe out entirely.
    bool voiceProcessing = true;

    static AudioConfig testTone(double frequency, Sink sink = Sink::Measure)
    {
        AudioConfig config;
        config.source = Source::TestTone;
        config.toneFrequency = frequency;
        config.sink = sink;
        return config;
    }
};

} // namespace velkari::webrtc
