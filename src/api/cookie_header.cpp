/*
 * Folds Set-Cookie values into the text of one Cookie header. Each value is split into cookies,
 * and their leading name=value pairs are laid over those in the current header. A known name
 * changes value in place; a new one goes to the end.
 */
#include "cookie_header.h"

#include <QRegularExpression>

namespace velkari {

namespace {
struct Entry {
    QString name;
    QString value;
};

std::optional<Entry> splitPair(const QString &piece)
{
    const qsizetype eq = piece.indexOf(QLatin1Char('='));
    // Only the first "=" separates, so "a=b=c" has the value "b=c".
    if (eq <= 0)
        return std::nullopt;
    Entry e{piece.left(eq).trimmed(), piece.mid(eq + 1).trimmed()};
    if (e.name.isEmpty())
        return std::nullopt;
    return e;
}
} // namespace

std::optional<QString> mergeSetCookies(const std::optional<QString> &current, const QList<QByteArray> &setCookieValues)
{
    QStringList pieces;
    // Splits joined cookies at a comma only if a name and "=" follow directly; the comma in
    // "Expires=Wed, 21 Oct" is followed by a space and stays.
    static const QRegularExpression separator(QStringLiteral(",(?=[^ ;]+=)"));
    for (const QByteArray &raw : setCookieValues) {
        const QString value = QString::fromLatin1(raw);
        for (const QString &line : value.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            pieces += line.split(separator, Qt::SkipEmptyParts);
    }
    bool any = false;
    for (const QString &p : pieces)
        any = any || !p.trimmed().isEmpty();
    // No value means there was nothing to merge, not that the cookies are now empty.
    if (!any)
        return std::nullopt;

    QList<Entry> entries;
    if (current) {
        for (const QString &piece : current->split(QLatin1Char(';'))) {
            if (auto e = splitPair(piece))
                entries.append(*e);
        }
    }
    for (const QString &cookie : pieces) {
        // Drops attributes such as Path.
        auto e = splitPair(cookie.section(QLatin1Char(';'), 0, 0));
        if (!e)
            continue;
        bool replaced = false;
        for (Entry &existing : entries) {
            if (existing.name == e->name) {
                existing.value = e->value;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            entries.append(*e);
    }
    QStringList out;
    for (const Entry &e : entries)
        out.append(e.name + QLatin1Char('=') + e.value);
    return out.join(QStringLiteral("; "));
}

} // namespace velkari
