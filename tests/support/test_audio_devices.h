#pragma once
// A device provider of the tests' own, registered in-process: one microphone
// whose element is a live 550 Hz tone and one speaker whose element is a
// fakesink, so the engine's device choice can be proved on a machine without
// sound devices.
#include <gst/gst.h>

namespace fixture {

inline constexpr double kDeviceToneHz = 550;
inline constexpr const char *kTestMicrophoneId = "velkari-test/test-microphone";
inline constexpr const char *kTestSpeakerId = "velkari-test/test-speaker";

// Registers the provider once per process; call before the first listing.
void registerTestDevices();

} // namespace fixture
