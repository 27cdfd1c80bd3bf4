// Cookie capture: the stored cookie header (first line) merged with the
// Set-Cookie values of an answer (every further line).
#include "api/cookie_header.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<QByteArray> lines = velkari::fuzz::bytesOf(data, size).split('\n');
    const std::optional<QString> current
        = lines.first().isEmpty() ? std::nullopt : std::optional<QString>(QString::fromLatin1(lines.first()));
    (void)velkari::mergeSetCookies(current, lines.mid(1));
    return 0;
}
