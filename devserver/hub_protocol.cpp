/*
 * Turns hub messages into separator-ended JSON text and incoming text back into JSON objects.
 * Incoming text gathers in a RecordReader until a separator completes a record. Outgoing messages
 * are built as objects and pass through record(), which adds the separator.
 */
#include "hub_protocol.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace velkari::devserver::hubproto {

bool RecordReader::feed(const QString &text, QList<QJsonObject> *records)
{
    m_pending += text;
    qsizetype start = 0;
    while (true) {
        const qsizetype end = m_pending.indexOf(kRecordSeparator, start);
        if (end < 0)
            break;
        QJsonParseError err;
        const auto doc = QJsonDocument::fromJson(m_pending.mid(start, end - start).toUtf8(), &err);
        // Returning here skips the trimming below, so records already delivered are still in
        // m_pending and another feed would deliver them again. Callers must take false as final.
        if (err.error != QJsonParseError::NoError || !doc.isObject())
            return false;
        records->append(doc.object());
        start = end + 1;
    }
    // Only the unfinished tail stays. The limit applies to that tail alone, so a long frame of
    // whole records passes.
    m_pending.remove(0, start);
    return m_pending.size() <= m_limit;
}

QString record(const QJsonObject &message)
{
    // The JSON writer escapes control characters inside strings, so the separator cannot appear
    // within a record.
    return QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)) + kRecordSeparator;
}

QString invocation(const QString &target, const QJsonArray &arguments)
{
    return record(QJsonObject{{QStringLiteral("type"), Invocation},
                              {QStringLiteral("target"), target},
                              {QStringLiteral("arguments"), arguments}});
}

QString completion(const QString &invocationId, const QString &error)
{
    QJsonObject m{{QStringLiteral("type"), Completion}, {QStringLiteral("invocationId"), invocationId}};
    if (!error.isEmpty())
        m.insert(QStringLiteral("error"), error);
    return record(m);
}

QString ping()
{
    return record(QJsonObject{{QStringLiteral("type"), Ping}});
}

QString close(const QString &error)
{
    QJsonObject m{{QStringLiteral("type"), Close}, {QStringLiteral("allowReconnect"), false}};
    if (!error.isEmpty())
        m.insert(QStringLiteral("error"), error);
    return record(m);
}

} // namespace velkari::devserver::hubproto
