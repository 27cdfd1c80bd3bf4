#pragma once
// The development outbox: mails that a real service would send are appended to
// DIR/outbox.log, one line each:
//   2025-01-31T12:00:00.000Z kind=confirm-email to=ali@example.com token=...
#include <QString>
#include <optional>

namespace velkari::devserver {

class Outbox {
public:
    void setFile(const QString &path) { m_path = path; }
    void send(const QString &kind, const QString &email, const QString &token);
    std::optional<QString> latestToken(const QString &email, const QString &kind) const;

private:
    QString m_path;
};

} // namespace velkari::devserver
