#pragma once
// The command line of the client: "--base-url URL" overrides the baseUri setting.
#include <QSettings>
#include <QStringList>
#include <QUrl>
#include <optional>

namespace velkari {

struct StartOptions {
    QUrl baseUri; // what the client talks to
    QString usageError; // set when the command line was not understood
    bool helpShown = false; // "--help": print the usage and stop
    QString helpText;
};

inline constexpr const char *kDefaultAppBaseUri = "http://127.0.0.1:8080/";

// `arguments` includes the program name. `settings` holds the baseUri setting.
StartOptions parseStartOptions(const QStringList &arguments, const QSettings &settings);

} // namespace velkari
