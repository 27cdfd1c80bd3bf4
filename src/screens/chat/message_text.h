#pragma once
// A message's text as the bubble shows it: rich text made only by this code,
// never by the sender. Every character of the message is escaped, so "<b>" or
// "&amp;" read as typed; http, https and mailto addresses become links whose
// text is the address itself (a link cannot say one thing and open another),
// with a host that mixes scripts ("аpple.com", its "а" Cyrillic) shown in its
// punycode form. Anything else (javascript:, file:, data:, ...) stays text.
#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace velkari {

struct MessageLink {
    qsizetype start = 0; // where the address starts in the message
    qsizetype length = 0;
    QUrl target; // what opens
    QString shown; // what the bubble shows: the address, its host in punycode when mixed
};

// The linkable addresses in `text`, in order.
QList<MessageLink> findMessageLinks(const QString &text);

// Whether a host's letters come from scripts that are not written together
// (Latin with Cyrillic, Greek with Latin, ...); Latin mixed with the scripts
// of Chinese, Japanese or Korean is the usual writing there, not a mix.
bool hostMixesScripts(const QString &host);

// Whether `url` is one the message text may open: http and https with a host, mailto.
bool isOpenableLink(const QUrl &url);

// The message as rich text for a read-only text item; `linkColor` colours
// the links (invalid: the item's default).
QString messageRichText(const QString &text, const QColor &linkColor = QColor());

// The same for the views.
class MessageText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE QString richText(const QString &text, const QColor &linkColor) const;
    Q_INVOKABLE bool hasLinks(const QString &text) const;
    // The targets of the message's links, in order, as they open.
    Q_INVOKABLE QStringList links(const QString &text) const;
    // Opens a link of a message in the system's browser or mail program; false
    // (and nothing opens) for anything but http, https and mailto.
    Q_INVOKABLE bool open(const QString &link) const;
};

} // namespace velkari
