/*
 * Finds web and mail addresses in plain message text and builds rich text in which they become
 * links. findMessageLinks scans the text, asks the helpers where an address begins and ends, and
 * keeps what isOpenableLink accepts. Each link records its offset in the original text, so
 * messageRichText can escape the stretches between links and the links themselves. MessageText
 * exposes this to QML; its open() applies isOpenableLink again, because it takes whatever string
 * the view passes.
 */
#include "message_text.h"

#include <QDesktopServices>
#include <QSet>
#include <array>

namespace velkari {

namespace {

constexpr std::array<QLatin1StringView, 3> kSchemes
    = {QLatin1StringView("https://"), QLatin1StringView("http://"), QLatin1StringView("mailto:")};

// Where an address ends: white space, control and direction-changing
// characters, and what a URL never holds unencoded.
bool endsAddress(QChar c)
{
    if (c.isSpace())
        return true;
    const QChar::Category category = c.category();
    // Other_Format covers zero-width characters and direction overrides, which would otherwise sit
    // unseen inside a link's text.
    if (category == QChar::Other_Control || category == QChar::Other_Format || category == QChar::Separator_Line
        || category == QChar::Separator_Paragraph)
        return true;
    return QStringView(u"<>\"`{}|\\^").contains(c);
}

// Punctuation that ends a sentence around an address rather than belonging to it.
qsizetype trimmedEnd(const QString &text, qsizetype start, qsizetype end)
{
    // Drops one character per pass, so mixed endings unwind: "b)." loses the dot, then the
    // bracket, which has no partner.
    while (end > start) {
        const QChar last = text.at(end - 1);
        if (QStringView(u".,;:!?'*").contains(last)) {
            --end;
            continue;
        }
        if (last == QLatin1Char(')') || last == QLatin1Char(']')) {
            const QChar open = last == QLatin1Char(')') ? QLatin1Char('(') : QLatin1Char('[');
            const QStringView address(text.constData() + start, end - start);
            // A closing bracket goes only while the address holds more closing than opening ones:
            // "b_(c)" keeps its bracket, "b)" loses it.
            if (address.count(open) < address.count(last)) {
                --end;
                continue;
            }
        }
        break;
    }
    return end;
}

bool startsWord(const QString &text, qsizetype at)
{
    return at == 0 || !text.at(at - 1).isLetterOrNumber();
}

// Returns the length of the scheme found at this position, or 0, which the scan reads as "no
// address here".
qsizetype schemeAt(const QString &text, qsizetype at)
{
    for (QLatin1StringView scheme : kSchemes)
        if (QStringView(text).mid(at).startsWith(scheme, Qt::CaseInsensitive))
            return scheme.size();
    return 0;
}

// The address as shown: as typed, except a host that mixes scripts, which
// shows in punycode.
QString shownAddress(const QString &typed, const QUrl &url)
{
    if (url.scheme() == QLatin1String("mailto"))
        return typed; // no host of its own to hide behind
    const QString ace = url.host(QUrl::FullyEncoded);
    // Punycode is plain ASCII, so the host is decoded before its scripts are judged; otherwise
    // every host would look Latin.
    if (!hostMixesScripts(QUrl::fromAce(ace.toLatin1())))
        return typed;
    const qsizetype authorityStart = typed.indexOf(QLatin1String("://")) + 3;
    qsizetype authorityEnd = authorityStart;
    while (authorityEnd < typed.size() && !QStringView(u"/?#").contains(typed.at(authorityEnd)))
        ++authorityEnd;
    const QStringView authority = QStringView(typed).mid(authorityStart, authorityEnd - authorityStart);
    const qsizetype hostStart = authority.lastIndexOf(QLatin1Char('@')) + 1;
    // Searching from hostStart skips a colon inside the user information, as in "user:pw@host:80",
    // where only the last colon begins the port.
    qsizetype hostEnd = authority.indexOf(QLatin1Char(':'), hostStart);
    if (hostEnd < 0)
        hostEnd = authority.size();
    return typed.left(authorityStart + hostStart) + ace + typed.mid(authorityStart + hostEnd);
}

} // namespace

bool isOpenableLink(const QUrl &url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    // A mail link must have no host part, and the "@" must be in the path: "mailto:" with its
    // address only in the query is refused.
    if (scheme == QLatin1String("mailto"))
        return url.host().isEmpty() && url.path().contains(QLatin1Char('@'));
    return false;
}

bool hostMixesScripts(const QString &host)
{
    QSet<QChar::Script> scripts;
    // Works on whole code points, since a character outside the basic plane would otherwise be
    // seen as two surrogate halves without its real script.
    for (const char32_t c : host.toUcs4()) {
        const QChar::Script script = QChar::script(c);
        // Digits, dots and hyphens belong to the common script and must not count as a second one.
        if (script != QChar::Script_Common && script != QChar::Script_Inherited && script != QChar::Script_Unknown)
            scripts.insert(script);
    }
    if (scripts.size() <= 1)
        return false;
    const QList<QSet<QChar::Script>> together = {
        {QChar::Script_Latin, QChar::Script_Han, QChar::Script_Hiragana, QChar::Script_Katakana},
        {QChar::Script_Latin, QChar::Script_Han, QChar::Script_Bopomofo},
        {QChar::Script_Latin, QChar::Script_Han, QChar::Script_Hangul},
    };
    // This is a subset test: Latin with Hiragana fits the first set, while Hiragana with Hangul
    // fits none and counts as mixed.
    for (const QSet<QChar::Script> &allowed : together)
        if (allowed.contains(scripts))
            return false;
    return true;
}

// The links come out in rising order and never overlap, which messageRichText needs to copy the
// text between them.
QList<MessageLink> findMessageLinks(const QString &text)
{
    QList<MessageLink> links;
    qsizetype at = 0;
    while (at < text.size()) {
        const qsizetype scheme = startsWord(text, at) ? schemeAt(text, at) : 0;
        if (scheme == 0) {
            ++at;
            continue;
        }
        qsizetype end = at + scheme;
        while (end < text.size() && !endsAddress(text.at(end)))
            ++end;
        end = trimmedEnd(text, at, end);
        const QString typed = text.mid(at, end - at);
        const QUrl url(typed, QUrl::TolerantMode);
        // Trimming can eat into the scheme itself: a bare "mailto:" loses its colon and ends
        // before the scheme does.
        if (end > at + scheme && isOpenableLink(url)) {
            links.append({at, end - at, url, shownAddress(typed, url)});
            at = end;
        } else {
            // Skips just the scheme, so an address further on is still found, such as a web
            // address typed directly after "mailto:".
            at += scheme;
        }
    }
    return links;
}

QString messageRichText(const QString &text, const QColor &linkColor)
{
    const QString style = linkColor.isValid() ? QStringLiteral(" style=\"color:%1\"").arg(linkColor.name()) : QString();
    // pre-wrap keeps the message's spaces and line breaks as typed.
    QString html = QStringLiteral("<span style=\"white-space:pre-wrap\">");
    qsizetype done = 0;
    for (const MessageLink &link : findMessageLinks(text)) {
        html += text.mid(done, link.start - done).toHtmlEscaped();
        // The three values go in with one arg() call. Chained calls would take percent sequences
        // in the encoded address, such as "%20", for placeholders.
        html += QStringLiteral("<a href=\"%1\"%2>%3</a>")
                    .arg(link.target.toString(QUrl::FullyEncoded).toHtmlEscaped(), style, link.shown.toHtmlEscaped());
        done = link.start + link.length;
    }
    html += text.mid(done).toHtmlEscaped();
    html += QStringLiteral("</span>");
    return html;
}

QString MessageText::richText(const QString &text, const QColor &linkColor) const
{
    return messageRichText(text, linkColor);
}

bool MessageText::hasLinks(const QString &text) const
{
    // Most messages name no scheme at all: no need to look further.
    if (!text.contains(QLatin1Char(':')))
        return false;
    return !findMessageLinks(text).isEmpty();
}

QStringList MessageText::links(const QString &text) const
{
    QStringList out;
    for (const MessageLink &link : findMessageLinks(text))
        out.append(link.target.toString(QUrl::FullyEncoded));
    return out;
}

// A false result can also mean that the desktop failed to open an accepted link.
bool MessageText::open(const QString &link) const
{
    const QUrl url(link, QUrl::StrictMode);
    if (!isOpenableLink(url))
        return false;
    return QDesktopServices::openUrl(url);
}

} // namespace velkari
