/*
 * Writes and splits the separator-terminated records of the hub protocol. RecordReader carries the
 * unfinished tail of one message over to the next feed() call, so messages must arrive in order.
 * Sizes are checked before bytes are copied, which keeps the buffer within the limit.
 */
#include "signalr/record_codec.h"

#include <QJsonDocument>

namespace velkari::signalr {

QByteArray encodeRecord(const QJsonObject &object)
{
    // JSON escapes control characters inside strings, so the separator byte cannot occur within
    // the record itself.
    QByteArray record = QJsonDocument(object).toJson(QJsonDocument::Compact);
    record.append(RecordSeparator);
    return record;
}

RecordReader::RecordReader(qsizetype maxRecordSize)
    : m_maxRecordSize(maxRecordSize)
{
}

bool RecordReader::tooLarge(qsizetype size, QString *problem) const
{
    if (size <= m_maxRecordSize)
        return false;
    *problem = QStringLiteral("Received a record larger than the limit of %1 bytes.").arg(m_maxRecordSize);
    return true;
}

bool RecordReader::feed(QByteArrayView message, QList<QByteArray> *records, QString *problem)
{
    problem->clear();
    qsizetype start = 0;
    // The first separator completes a record that began in an earlier message.
    if (!m_pending.isEmpty()) {
        const qsizetype end = message.indexOf(RecordSeparator);
        const qsizetype added = end < 0 ? message.size() : end;
        if (tooLarge(m_pending.size() + added, problem))
            return false;
        // With "abc" pending, a message of "de", separator, "f" completes "abcde" and leaves "f"
        // to the loop below.
        m_pending.append(message.first(added));
        if (end < 0)
            return true;
        records->append(std::exchange(m_pending, QByteArray()));
        start = end + 1;
    }
    while (start < message.size()) {
        const qsizetype end = message.indexOf(RecordSeparator, start);
        const qsizetype size = (end < 0 ? message.size() : end) - start;
        if (tooLarge(size, problem))
            return false;
        if (end < 0) {
            // The copy is needed because the view's bytes belong to the caller.
            m_pending = message.sliced(start).toByteArray();
            return true;
        }
        records->append(message.sliced(start, size).toByteArray());
        start = end + 1;
    }
    return true;
}

} // namespace velkari::signalr
