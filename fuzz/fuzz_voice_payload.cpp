// The call and room payloads a peer sends through the hub: the description
// (SDP) and candidate JSON texts.
#include "fuzz_input.h"
#include "models/api_exception.h"
#include "voice/voice_payload.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::optional<QString> text = QString::fromUtf8(velkari::fuzz::bytesOf(data, size));
    (void)velkari::_decodePayload(text);
    (void)velkari::_decodeDescription(text, QStringLiteral("offer"));
    (void)velkari::_decodeCandidate(text);
    try {
        (void)velkari::_requirePayload(text);
    } catch (const velkari::ApiException &) {
        // "Gelen arama verisi eksik.": the refusal the call shows.
    }
    return 0;
}
