/*
 * Builds constraints from a getUserMedia-style map or from one of two presets.
 */
#include "webrtc/media_constraints.h"

namespace velkari::webrtc {

MediaConstraints MediaConstraints::fromMap(const QVariantMap &map)
{
    MediaConstraints c;
    // A missing "audio" key counts as true, so an empty map asks for audio without processing.
    const QVariant audio = map.value(QStringLiteral("audio"), true);
    if (audio.typeId() == QMetaType::QVariantMap) {
        const QVariantMap options = audio.toMap();
        // An options map asks for audio even when it is empty; an option it leaves out becomes
        // false, because an invalid QVariant converts to false.
        c.audio = true;
        c.echoCancellation = options.value(QStringLiteral("echoCancellation")).toBool();
        c.noiseSuppression = options.value(QStringLiteral("noiseSuppression")).toBool();
        c.autoGainControl = options.value(QStringLiteral("autoGainControl")).toBool();
    } else {
        c.audio = audio.toBool();
    }
    c.video = map.value(QStringLiteral("video")).toBool();
    return c;
}

MediaConstraints MediaConstraints::processed()
{
    MediaConstraints c;
    c.echoCancellation = c.noiseSuppression = c.autoGainControl = true;
    return c;
}

MediaConstraints MediaConstraints::plain()
{
    return {};
}

} // namespace velkari::webrtc
