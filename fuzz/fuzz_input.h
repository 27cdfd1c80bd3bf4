#pragma once
// What every fuzz target shares: the entry point libFuzzer calls, and a way to
// cut one input into the pieces a target needs.
#include <QByteArray>
#include <QList>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace velkari::fuzz {

inline QByteArray bytesOf(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
}

// The input split at its first `separator`: a header piece and the rest.
inline QPair<QByteArray, QByteArray> splitOnce(const QByteArray &input, char separator)
{
    const qsizetype at = input.indexOf(separator);
    if (at < 0)
        return {QByteArray(), input};
    return {input.left(at), input.mid(at + 1)};
}

} // namespace velkari::fuzz
