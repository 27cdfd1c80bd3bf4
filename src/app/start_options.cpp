#include "start_options.h"

#include "models/settings.h"

#include <QCommandLineParser>

namespace velkari {

namespace {
// Only an absolute http(s) address with a host can carry the API and the hub.
std::optional<QUrl> serverUrl(const QString &text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return std::nullopt;
    return normalizedBaseUri(url);
}
} // namespace

StartOptions parseStartOptions(const QStringList &arguments, const QSettings &settings)
{
    StartOptions out;
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Velkari desktop client"));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help."));
    const QCommandLineOption baseUrl(QStringLiteral("base-url"),
                                     QStringLiteral("Server address (default: the baseUri setting, else %1).")
                                         .arg(QLatin1String(kDefaultAppBaseUri)),
                                     QStringLiteral("URL"));
    parser.addOption(help);
    parser.addOption(baseUrl);
    out.helpText = parser.helpText();
    if (!parser.parse(arguments)) {
        out.usageError = parser.errorText();
        return out;
    }
    if (parser.isSet(help)) {
        out.helpShown = true;
        return out;
    }
    if (!parser.positionalArguments().isEmpty()) {
        out.usageError = QStringLiteral("Unexpected argument: ") + parser.positionalArguments().first();
        return out;
    }
    if (parser.isSet(baseUrl)) {
        const std::optional<QUrl> url = serverUrl(parser.value(baseUrl));
        if (!url) {
            out.usageError
                = QStringLiteral("--base-url must be an absolute http or https URL: ") + parser.value(baseUrl);
            return out;
        }
        out.baseUri = *url;
        return out;
    }
    const std::optional<QUrl> stored = serverUrl(settings.value(QStringLiteral("baseUri")).toString());
    out.baseUri = stored.value_or(QUrl(QString::fromLatin1(kDefaultAppBaseUri)));
    return out;
}

} // namespace velkari
