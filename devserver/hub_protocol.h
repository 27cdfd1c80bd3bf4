#pragma once
// SignalR JSON hub protocol framing: records are JSON texts each ended by 0x1E.
#include <QJsonObject>
#include <QList>
#include <QString>

namespace velkari::devserver::hubproto {

inline constexpr QChar kRecordSeparator = QChar(0x1e);

enum MessageType {
    Invocation = 1,
    StreamItem = 2,
    Completion = 3,
    StreamInvocation = 4,
    CancelInvocation = 5,
    Ping = 6,
    Close = 7,
};

// Collects text frames and gives back whole records; a record may span frames and
// one frame may hold several. Fails (returns false) on a record that is not a JSON
// object or when more than `limit` characters wait without a separator.
class RecordReader {
public:
    explicit RecordReader(qsizetype limit = 1 << 20)
        : m_limit(limit)
    {
    }
    bool feed(const QString &text, QList<QJsonObject> *records);

private:
    QString m_pending;
    qsizetype m_limit;
};

QString record(const QJsonObject &message);
QString invocation(const QString &target, const QJsonArray &arguments);
QString completion(const QString &invocationId, const QString &error = {});
QString ping();
QString close(const QString &error);

} // namespace velkari::devserver::hubproto
