/*
 * Builds Settings values out of QSettings and holds the one the process uses. Each with... method
 * copies the object, changes one part and returns the copy, so fromQSettings() starts from the
 * defaults and lays usable stored values over them. current() fills a shared slot on first use and
 * setCurrent() writes the same slot, so installing a value first keeps current() from reading
 * QSettings.
 */
#include "settings.h"

#include "json_readers.h"

#include <optional>

namespace velkari {

namespace {
std::optional<Settings> &installed()
{
    static std::optional<Settings> value;
    return value;
}

QStringList listSetting(const QVariant &value)
{
    // QSettings gives a list for "a, b" in INI files and a single text elsewhere.
    QStringList out;
    // Splitting "a, b" gives "a" and " b"; spaces and empty pieces are left in, and
    // withPermanentSuperAdminEmails() normalises each item and drops the empty ones.
    const QStringList raw
        = value.typeId() == QMetaType::QStringList ? value.toStringList() : value.toString().split(QLatin1Char(','));
    for (const QString &item : raw)
        out.append(item);
    return out;
}
} // namespace

QUrl normalizedBaseUri(const QUrl &url)
{
    QUrl out = url;
    // Without the slash, resolving "users" against a path of "/api" would replace the last segment
    // and give "/users"; with "/api/" it gives "/api/users".
    if (!out.path().endsWith(QLatin1Char('/')))
        out.setPath(out.path() + QLatin1Char('/'));
    return out;
}

Settings::Settings()
    : m_baseUri(QUrl(QString::fromLatin1(defaultBaseUri)))
    , m_stunServer1(QString::fromLatin1(defaultStunServer1))
    , m_stunServer2(QString::fromLatin1(defaultStunServer2))
{
}

Settings Settings::fromQSettings(const QSettings &settings)
{
    Settings out;
    const QString base = settings.value(QStringLiteral("baseUri")).toString().trimmed();
    if (!base.isEmpty()) {
        const QUrl url(base);
        // A text without a scheme, such as "api/v1", is relative and is skipped, which leaves the
        // default address in place.
        if (url.isValid() && !url.isRelative())
            out = out.withBaseUri(url);
    }
    if (settings.contains(QStringLiteral("permanentSuperAdminEmails")))
        out = out.withPermanentSuperAdminEmails(
            listSetting(settings.value(QStringLiteral("permanentSuperAdminEmails"))));
    const QString stun1 = settings.value(QStringLiteral("stunServer1")).toString().trimmed();
    const QString stun2 = settings.value(QStringLiteral("stunServer2")).toString().trimmed();
    // Each server falls back on its own, so storing just one of them keeps the default for the
    // other.
    out = out.withStunServers(stun1.isEmpty() ? out.m_stunServer1 : stun1, stun2.isEmpty() ? out.m_stunServer2 : stun2);
    return out;
}

Settings Settings::withBaseUri(const QUrl &baseUri) const
{
    Settings out = *this;
    out.m_baseUri = normalizedBaseUri(baseUri);
    return out;
}

Settings Settings::withPermanentSuperAdminEmails(const QStringList &emails) const
{
    Settings out = *this;
    out.m_permanentSuperAdminEmails.clear();
    for (const QString &email : emails) {
        const QString normal = normalizedEmail(email);
        if (!normal.isEmpty())
            out.m_permanentSuperAdminEmails.insert(normal);
    }
    return out;
}

Settings Settings::withStunServers(const QString &first, const QString &second) const
{
    Settings out = *this;
    out.m_stunServer1 = first;
    out.m_stunServer2 = second;
    return out;
}

// The reference points into the shared slot, so a later setCurrent() changes what a holder of it
// sees; copy the value to keep a snapshot.
const Settings &Settings::current()
{
    auto &value = installed();
    if (!value)
        value = fromQSettings(QSettings());
    return *value;
}

void Settings::setCurrent(const Settings &settings)
{
    installed() = settings;
}

} // namespace velkari
