// The hub's record framing and message decoding. The same bytes fed whole,
// a byte at a time and cut in two must give the same records: the reader may
// not depend on how the transport cut the stream.
#include "fuzz_input.h"
#include "signalr/hub_messages.h"
#include "signalr/hub_record_reader.h"
#include "signalr/record_codec.h"

#include <cstdlib>

namespace {
// Small, so inputs of the length the fuzzer makes (fuzz_hub_records.options)
// also reach the limit.
constexpr qsizetype kLimit = 512;

QList<QByteArray> readIn(const QList<QByteArrayView> &messages, bool *ok)
{
    velkari::signalr::RecordReader reader(kLimit);
    QList<QByteArray> records;
    QString problem;
    *ok = true;
    for (const QByteArrayView message : messages) {
        if (!reader.feed(message, &records, &problem)) {
            *ok = false;
            break;
        }
    }
    return records;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = velkari::fuzz::bytesOf(data, size);
    bool wholeOk = false;
    const QList<QByteArray> whole = readIn({QByteArrayView(input)}, &wholeOk);
    // One byte a message cuts at every position in a single pass; a few cuts in
    // two pieces add messages that finish a pending record and hold more.
    QList<QByteArrayView> bytes;
    bytes.reserve(input.size());
    for (qsizetype i = 0; i < input.size(); ++i)
        bytes.append(QByteArrayView(input).sliced(i, 1));
    bool bytewiseOk = false;
    const QList<QByteArray> bytewise = readIn(bytes, &bytewiseOk);
    if (bytewiseOk != wholeOk || (bytewiseOk && bytewise != whole))
        std::abort();
    const qsizetype step = std::max<qsizetype>(1, input.size() / 8);
    for (qsizetype cut = 0; cut <= input.size(); cut += step) {
        bool ok = false;
        const QList<QByteArray> split
            = readIn({QByteArrayView(input).first(cut), QByteArrayView(input).sliced(cut)}, &ok);
        if (ok != wholeOk || (ok && split != whole))
            std::abort();
    }
    for (const QByteArray &record : whole) {
        // What the direct reader reads must be what the general decoder reads.
        QString expectedProblem;
        const auto expected = velkari::signalr::parseHubMessageByDocument(record, &expectedProblem);
        const auto direct = velkari::signalr::readPlainHubMessage(record);
        if (direct && (!expected || !(*direct == *expected)))
            std::abort();
        QString problem;
        if (velkari::signalr::parseHubMessage(record, &problem) != expected || problem != expectedProblem)
            std::abort();
        (void)velkari::signalr::parseHandshakeResponse(record, &problem);
    }
    return 0;
}
