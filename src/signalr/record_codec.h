#pragma once
// Framing of the JSON hub protocol: every record ends with the record
// separator 0x1E. A WebSocket message may hold several records, and a record
// may be spread over several messages; the reader reassembles them and refuses
// records larger than its limit instead of buffering without bound.
#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace velkari::signalr {

inline constexpr char RecordSeparator = '\x1e';

// Compact JSON of the object followed by the separator.
QByteArray encodeRecord(const QJsonObject &object);

class RecordReader {
public:
    explicit RecordReader(qsizetype maxRecordSize);

    // Feeds one received message and appends every record it completes
    // (without separator) to `records`, in order; an unfinished last record is
    // kept for the next message. Returns false with a reason in `problem` when
    // a record exceeds the limit: `records` then holds the records before it.
    bool feed(QByteArrayView message, QList<QByteArray> *records, QString *problem);

    // Bytes of an unfinished record kept for the next message.
    qsizetype pendingSize() const { return m_pending.size(); }
    void clear() { m_pending.clear(); }

private:
    bool tooLarge(qsizetype size, QString *problem) const;

    qsizetype m_maxRecordSize;
    QByteArray m_pending;
};

} // namespace velkari::signalr
