#pragma once
// What getUserMedia is asked for: audio, optionally with voice processing.
#include <QVariantMap>

namespace velkari::webrtc {

struct MediaConstraints {
    bool audio = true;
    bool video = false;
    bool echoCancellation = false;
    bool noiseSuppression = false;
    bool autoGainControl = false;

    bool wantsProcessing() const { return echoCancellation || noiseSuppression || autoGainControl; }

    // {"audio": true | {"echoCancellation": b, "noiseSuppression": b, "autoGainControl": b}, "video": b}
    static MediaConstraints fromMap(const QVariantMap &map);
    // Every processing option on, as a call asks first.
    static MediaConstraints processed();
    // Audio without processing, the fallback.
    static MediaConstraints plain();
};

} // namespace velkari::webrtc
