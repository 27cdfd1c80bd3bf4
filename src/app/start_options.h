#pragma once
// The command line of the client: "--base-url URL" overrides the baseUri
// setting; "--profile DIR" keeps the whole client state (settings, sealed
// session) under DIR, so two clients can run side by side; "--audio-source"
// and "--audio-sink" choose the calls' microphone and playback.
#include "webrtc/audio_config.h"

#include <QSettings>
#include <QStringList>
#include <QUrl>
#include <optional>

namespace velkari {

struct StartOptions {
    QUrl baseUri; // what the client talks to
    QString profileDir; // empty: the platform's per-user settings
    webrtc::AudioConfig audio; // the system devices unless asked otherwise
    QString usageError; // set when the command line was not understood
    bool helpShown = false; // "--help": print the usage and stop
    QString helpText;
};

inline constexpr const char *kDefaultAppBaseUri = "http://127.0.0.1:8080/";

// `arguments` includes the program name. `settings` holds the baseUri setting
// when no profile is given; a profile's own settings file is read instead.
StartOptions parseStartOptions(const QStringList &arguments, const QSettings &settings);

// The files of a profile folder.
QString profileSettingsFile(const QString &profileDir); // settings.ini
QString profileSessionFile(const QString &profileDir); // session.ini (tokens and cookies sealed)

} // namespace velkari
