// The development server's readers of request bodies: the multipart parser
// (first line the Content-Type, the rest the body) and JSON bodies.
#include "fuzz_input.h"
#include "http_types.h"
#include "multipart.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace velkari::devserver;
    const auto [contentType, body] = velkari::fuzz::splitOnce(velkari::fuzz::bytesOf(data, size), '\n');
    try {
        const FormData form = parseMultipart(contentType, body);
        (void)form.text(QStringLiteral("content"));
        (void)form.file(QStringLiteral("file"));
    } catch (const HttpError &) {
        // 400 for a malformed form: the expected way to fail.
    }
    Request request;
    request.body = body;
    try {
        const QJsonObject json = request.jsonBody();
        (void)jsonText(json, QStringLiteral("email"));
        (void)jsonInt(json, QStringLiteral("groupId"));
    } catch (const HttpError &) {
    }
    return 0;
}
