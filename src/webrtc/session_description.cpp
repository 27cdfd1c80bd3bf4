/*
 * Reads offer options from a map, where a missing key means audio on and video off.
 */
#include "webrtc/session_description.h"

namespace velkari::webrtc {

OfferOptions OfferOptions::fromMap(const QVariantMap &map)
{
    OfferOptions o;
    o.offerToReceiveAudio = map.value(QStringLiteral("offerToReceiveAudio"), true).toBool();
    o.offerToReceiveVideo = map.value(QStringLiteral("offerToReceiveVideo"), false).toBool();
    return o;
}

} // namespace velkari::webrtc
