#pragma once
// Opens a remembered device by its identifier (see audio_devices.h).
#include "webrtc/audio_devices.h"
#include "webrtc/detail/gst_util.h"

namespace velkari::webrtc::detail {

// A new (floating) source or sink element for the device with this
// identifier, or null when none is chosen or the device is not present now;
// a device that is gone costs one log line, never the call. Looks in the last
// listing; probes the system synchronously only when there is none yet.
GstElement *chosenDeviceElement(AudioDeviceKind kind, const QString &id);

// The chosen speaker, else the default one (autoaudiosink).
GstElement *makeSystemSink(const QString &deviceId);

// Drops an element that was never added to a bin.
void discardElement(GstElement *element);

} // namespace velkari::webrtc::detail
