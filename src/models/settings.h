#pragma once
// The client's three settings. Read once from QSettings on first use; tests and
// the command-line client install their own values with setCurrent().
#include <QSet>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace velkari {

class Settings {
public:
    static constexpr const char *defaultBaseUri = "http://localhost:8080/";
    static constexpr const char *defaultStunServer1 = "stun:stun.l.google.com:19302";
    static constexpr const char *defaultStunServer2 = "stun:stun1.l.google.com:19302";

    Settings();
    static Settings fromQSettings(const QSettings &settings);

    // Always absolute and ending with "/", so relative paths resolve below it.
    QUrl baseUri() const { return m_baseUri; }
    // Trimmed and lower-cased once, here.
    const QSet<QString> &permanentSuperAdminEmails() const { return m_permanentSuperAdminEmails; }
    QString stunServer1() const { return m_stunServer1; }
    QString stunServer2() const { return m_stunServer2; }
    QStringList stunServers() const { return {m_stunServer1, m_stunServer2}; }

    Settings withBaseUri(const QUrl &baseUri) const;
    Settings withPermanentSuperAdminEmails(const QStringList &emails) const;
    Settings withStunServers(const QString &first, const QString &second) const;

    static const Settings &current();
    static void setCurrent(const Settings &settings);

private:
    QUrl m_baseUri;
    QSet<QString> m_permanentSuperAdminEmails;
    QString m_stunServer1;
    QString m_stunServer2;
};

// A base URL made fit for RFC 3986 resolution (adds the trailing "/").
QUrl normalizedBaseUri(const QUrl &url);

} // namespace velkari
