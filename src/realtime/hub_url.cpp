/*
 * Edits the query as a list of encoded pairs, so that exactly one pair named clientPlatform leaves
 * it.
 */
#include "realtime/hub_url.h"

#include "api/api_client.h"

#include <QStringList>
#include <QUrl>

namespace velkari::realtime {

using namespace Qt::StringLiterals;

QString hubUrlWithPlatform(const QString &url)
{
    const QString parameter = u"clientPlatform"_s;
    const QString setting = parameter + u'=' + velkariPlatform;
    // QUrl counts an empty text as invalid, so the check below would hand it back without the
    // setting.
    if (url.isEmpty())
        return u'?' + setting;
    QUrl parsed(url);
    if (!parsed.isValid())
        return url;

    // Work on the encoded pairs so the other parameters keep their exact form.
    QStringList pairs;
    bool placed = false;
    if (!parsed.query(QUrl::FullyEncoded).isEmpty()) {
        const QStringList parts = parsed.query(QUrl::FullyEncoded).split(u'&');
        for (const QString &part : parts) {
            // Decoded for the comparison only; the untouched part is what gets kept.
            const QString key = QUrl::fromPercentEncoding(part.section(u'=', 0, 0).toUtf8());
            if (key != parameter) {
                // With "a=1&clientPlatform=x&clientPlatform=y", a=1 stays, x's pair is replaced
                // and y's is dropped.
                pairs.append(part);
            } else if (!placed) {
                pairs.append(setting);
                placed = true;
            }
        }
    }
    if (!placed)
        pairs.append(setting);
    parsed.setQuery(pairs.join(u'&'), QUrl::StrictMode);
    return parsed.toString(QUrl::FullyEncoded);
}

} // namespace velkari::realtime
