// The answer envelope: a body in any encoding under any content type, and the
// status it came with ("STATUS CONTENT-TYPE\n" then the body).
#include "api/envelope.h"
#include "fuzz_input.h"
#include "models/api_exception.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto [head, body] = velkari::fuzz::splitOnce(velkari::fuzz::bytesOf(data, size), '\n');
    const qsizetype space = head.indexOf(' ');
    const int status = (space < 0 ? head : head.left(space)).toInt();
    const QByteArray contentType = space < 0 ? QByteArray() : head.mid(space + 1);
    const QString text = velkari::decodeBody(body, contentType);
    (void)velkari::statusMessage(status);
    // The two declared ways to fail: text that is no JSON, and a refusal.
    try {
        (void)velkari::parseJsonText(text);
    } catch (const velkari::ResponseFormatException &) {
    }
    try {
        (void)velkari::decodeEnvelope(text, status);
    } catch (const velkari::ApiException &) {
    } catch (const velkari::ResponseFormatException &) {
    }
    return 0;
}
