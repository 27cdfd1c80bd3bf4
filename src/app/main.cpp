// velkari: the desktop client. Installs the error hooks, builds the services
// in order, starts the controller's start-up, mounts the views and joins the
// desktop (notifications, tray).
#include <QDir>
#include <QQmlApplicationEngine>
#include <QSettings>
#include <cstdio>

#include "api/key_value_store.h"
#include "app_services.h"
#include "call_level_log.h"
#include "models/ignore_future.h"
#include "desktop_integration.h"
#include "error_hooks.h"
#include "models/settings.h"
#include "single_instance.h"
#include "start_options.h"
#include "window_geometry.h"

int main(int argc, char **argv)
{
    using namespace velkari;
    VelkariApplication app(argc, argv); // also the hook for exceptions escaping event handlers
    QCoreApplication::setOrganizationName(QStringLiteral("Velkari"));
    QCoreApplication::setApplicationName(QStringLiteral("Velkari"));
    installDebugLogMessageHandler();

    const StartOptions options = parseStartOptions(QCoreApplication::arguments(), QSettings());
    if (options.helpShown) {
        std::fputs(options.helpText.toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (!options.usageError.isEmpty()) {
        std::fputs((options.usageError + QLatin1Char('\n') + options.helpText).toLocal8Bit().constData(), stderr);
        return 2;
    }
    // Everything that reads the setting (the API client, network images) sees the same address.
    Settings::setCurrent(Settings::current().withBaseUri(options.baseUri));

    // One client per profile: a second launch brings the running window forward instead.
    SingleInstance instance(
        singleInstanceName(options.profileDir.isEmpty() ? QSettings().fileName() : options.profileDir));
    if (!instance.claim())
        return 0;

    // A profile keeps this client's session apart from every other one.
    std::shared_ptr<KeyValueStore> store = options.profileDir.isEmpty()
        ? std::make_shared<SettingsKeyValueStore>()
        : std::make_shared<SettingsKeyValueStore>(profileSessionFile(options.profileDir));
    // What the client last knew lives beside the profile's session (or in the user's data folder).
    const QString storeFolder = options.profileDir.isEmpty()
        ? LocalStore::defaultFolder()
        : QDir(options.profileDir).filePath(QStringLiteral("store"));
    AppServices services(store, options.baseUri, {}, storeFolder);
    services.controller->setVoiceAudio(options.audio);
    std::unique_ptr<CallLevelLog> levels;
    if (options.audio.sink == webrtc::AudioConfig::Sink::Measure)
        levels = std::make_unique<CallLevelLog>(services.controller.get());

    // Started before the views are built: a stored session's first requests
    // go out while the views load, and a session read at once spares the
    // loading screen. What it announces reaches the views from the event loop.
    ignoreFuture(services.controller->bootstrap(), QStringLiteral("Bootstrap skipped"));

    QQmlApplicationEngine engine;
    QObject *root = mountScreens(engine, services.controller.get());
    if (!root)
        return 1;
    QWindow *window = qobject_cast<QWindow *>(root);
    WindowGeometryKeeper geometry(window, store);
    // Notifications, the tray icon and closing to it, each as the user chose.
    DesktopIntegration desktop(services.controller.get(), services.notifications.get(), window);
    QObject::connect(&instance, &SingleInstance::raiseRequested, &desktop,
                     [window] { DesktopIntegration::raiseWindow(window); });
    return app.exec();
}
