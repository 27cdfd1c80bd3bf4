/*
 * Turns the argument list into a StartOptions value without ending the process: the caller reads
 * helpShown and usageError first and uses the other fields only when neither is set. The options
 * are checked one after another, and the first bad value ends the parse. The profile comes before
 * the server address because it decides which settings file supplies a stored address. An address
 * on the command line wins over the stored one, which wins over the default.
 */
#include "start_options.h"

#include "models/settings.h"

#include <QCommandLineParser>
#include <QDir>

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

// "system" or "tone:HZ" (20 to 20000 Hz); nothing when not understood.
std::optional<webrtc::AudioConfig> audioSource(const QString &text, webrtc::AudioConfig audio)
{
    // The config is taken by value and returned with just the source fields changed, so the other
    // audio settings of the caller survive.
    if (text == QLatin1String("system")) {
        audio.source = webrtc::AudioConfig::Source::System;
        return audio;
    }
    if (!text.startsWith(QLatin1String("tone:")))
        return std::nullopt;
    bool ok = false;
    // Skips the five characters of "tone:", so "tone:440" gives 440 Hz. The bounds themselves are
    // accepted; "tone:19" and "tone:abc" are not.
    const double hz = text.mid(5).toDouble(&ok);
    if (!ok || hz < 20 || hz > 20000)
        return std::nullopt;
    audio.source = webrtc::AudioConfig::Source::TestTone;
    audio.toneFrequency = hz;
    return audio;
}
} // namespace

QString profileSettingsFile(const QString &profileDir)
{
    // Only builds the path; neither the folder nor the file is created here.
    return QDir(profileDir).filePath(QStringLiteral("settings.ini"));
}

QString profileSessionFile(const QString &profileDir)
{
    return QDir(profileDir).filePath(QStringLiteral("session.ini"));
}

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
    const QCommandLineOption profile(
        QStringLiteral("profile"),
        QStringLiteral("Keep settings and the sealed session in DIR (a second client needs its own)."),
        QStringLiteral("DIR"));
    const QCommandLineOption source(QStringLiteral("audio-source"),
                                    QStringLiteral("Microphone of calls: system (default) or tone:HZ."),
                                    QStringLiteral("SOURCE"));
    const QCommandLineOption sink(
        QStringLiteral("audio-sink"),
        QStringLiteral("Playback of calls: system (default) or measure (no sound; levels go to the debug log)."),
        QStringLiteral("SINK"));
    parser.addOption(help);
    parser.addOption(baseUrl);
    parser.addOption(profile);
    parser.addOption(source);
    parser.addOption(sink);
    // Taken before parsing, so that a usage error can be printed together with the help; it has to
    // follow the addOption calls, or the options would be absent from it.
    out.helpText = parser.helpText();
    // parse() reports a failure to the caller, where process() would print a message and exit by
    // itself. It skips the first argument as the program name.
    if (!parser.parse(arguments)) {
        out.usageError = parser.errorText();
        return out;
    }
    // Checked before the option values, so "--help --audio-sink x" still shows the help; an
    // unknown option has already failed above.
    if (parser.isSet(help)) {
        out.helpShown = true;
        return out;
    }
    if (!parser.positionalArguments().isEmpty()) {
        out.usageError = QStringLiteral("Unexpected argument: ") + parser.positionalArguments().first();
        return out;
    }
    if (parser.isSet(source)) {
        const std::optional<webrtc::AudioConfig> audio = audioSource(parser.value(source), out.audio);
        if (!audio) {
            out.usageError
                = QStringLiteral("--audio-source must be system or tone:HZ (20 to 20000): ") + parser.value(source);
            return out;
        }
        out.audio = *audio;
    }
    if (parser.isSet(sink)) {
        const QString value = parser.value(sink);
        if (value != QLatin1String("system") && value != QLatin1String("measure")) {
            out.usageError = QStringLiteral("--audio-sink must be system or measure: ") + value;
            return out;
        }
        out.audio.sink = value == QLatin1String("measure") ? webrtc::AudioConfig::Sink::Measure
                                                           : webrtc::AudioConfig::Sink::System;
    }
    if (parser.isSet(profile)) {
        const QString dir = parser.value(profile).trimmed();
        // mkpath also creates missing parent folders and succeeds when the folder exists. An empty
        // name is refused first, since QDir would take it for the current directory.
        if (dir.isEmpty() || !QDir().mkpath(dir)) {
            out.usageError = QStringLiteral("--profile must name a folder that can be created: ") + dir;
            return out;
        }
        // Made absolute so that the profile stays the same folder if the working directory changes
        // later.
        out.profileDir = QDir(dir).absolutePath();
    }
    if (parser.isSet(baseUrl)) {
        const std::optional<QUrl> url = serverUrl(parser.value(baseUrl));
        if (!url) {
            out.usageError
                = QStringLiteral("--base-url must be an absolute http or https URL: ") + parser.value(baseUrl);
            return out;
        }
        // Returns before any stored address is read, so a bad stored value cannot matter here.
        out.baseUri = *url;
        return out;
    }
    const QString key = QStringLiteral("baseUri");
    // With a profile the passed settings are not consulted, not even when the profile has no
    // address of its own: the default applies then.
    const QString setting = out.profileDir.isEmpty()
        ? settings.value(key).toString()
        : QSettings(profileSettingsFile(out.profileDir), QSettings::IniFormat).value(key).toString();
    const std::optional<QUrl> stored = serverUrl(setting);
    // An absent or unusable stored address falls back to the default silently, whereas a bad
    // --base-url is a usage error.
    out.baseUri = stored.value_or(QUrl(QString::fromLatin1(kDefaultAppBaseUri)));
    return out;
}

} // namespace velkari
