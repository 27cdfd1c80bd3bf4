/*
 * Appends each mail as one line of four space-separated fields and finds a token by reading the
 * file back. Writer and reader share that layout: a line with any other number of fields is
 * skipped.
 */
#include "outbox.h"

#include <QDateTime>
#include <QFile>
#include <QTextStream>

namespace velkari::devserver {

void Outbox::send(const QString &kind, const QString &email, const QString &token)
{
    QFile f(m_path);
    if (!f.open(QIODevice::Append | QIODevice::Text))
        return;
    // The e-mail was validated at registration, so it holds no space or line break.
    const QString line = QStringLiteral("%1 kind=%2 to=%3 token=%4\n")
                             .arg(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs), kind, email, token);
    f.write(line.toUtf8());
}

std::optional<QString> Outbox::latestToken(const QString &email, const QString &kind) const
{
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    std::optional<QString> found;
    // The search address is trimmed and lower-cased but send writes its address as given, so
    // callers must send the normalised form.
    const QString to = QStringLiteral("to=") + email.trimmed().toLower();
    while (!f.atEnd()) {
        const QStringList parts = QString::fromUtf8(f.readLine()).trimmed().split(QLatin1Char(' '));
        if (parts.size() != 4 || parts.at(2) != to)
            continue;
        if (!kind.isEmpty() && parts.at(1) != QStringLiteral("kind=") + kind)
            continue;
        // Later lines overwrite earlier ones, so the newest token wins.
        if (parts.at(3).startsWith(QStringLiteral("token=")))
            found = parts.at(3).mid(6);
    }
    return found;
}

} // namespace velkari::devserver
