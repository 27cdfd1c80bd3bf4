// velkari-devserver: the local development server (REST API and SignalR hub over SQLite).
#include "dev_server.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>

namespace {

// Reads a whole file as UTF-8 and strips white space at both ends, so the newline an editor leaves
// at the end does not become part of the secret. On failure *error holds a text ready for
// printing.
bool readSecretFile(const QString &path, QString *value, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, f.errorString());
        return false;
    }
    *value = QString::fromUtf8(f.readAll()).trimmed();
    // Tested after trimming, so a file of blank lines is refused as well.
    if (value->isEmpty()) {
        *error = QStringLiteral("%1 is empty").arg(path);
        return false;
    }
    return true;
}

} // namespace

// Options are checked one by one and the first bad one ends the program, so the server is built
// only from values that parsed. The status lines are printed only after a successful start.
int main(int argc, char **argv)
{
    QElapsedTimer clock;
    // Started before the application object, so the time printed at the end includes Qt's own
    // start-up.
    clock.start();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velkari-devserver"));
    QCoreApplication::setApplicationVersion(QStringLiteral("0.1.0"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Velkari local development server: REST API under /api/mobile/ and "
                       "the SignalR hub at /hubs/chat, over SQLite in the data directory."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption port({QStringLiteral("p"), QStringLiteral("port")},
                                  QStringLiteral("TCP port (0: any free port)."), QStringLiteral("port"),
                                  QStringLiteral("8080"));
    // Has no default, unlike port and host, so its presence is tested by hand after parsing.
    const QCommandLineOption data({QStringLiteral("d"), QStringLiteral("data")},
                                  QStringLiteral("Data directory: database, uploads, outbox.log."),
                                  QStringLiteral("dir"));
    const QCommandLineOption host(QStringLiteral("host"), QStringLiteral("Address to bind (default 127.0.0.1)."),
                                  QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    // Without a value name this is a plain switch, read with isSet; strict-refresh works the same
    // way.
    const QCommandLineOption seed(QStringLiteral("seed-demo"),
                                  QStringLiteral("Create demo accounts and data if missing."));
    const QCommandLineOption demoPasswordFile(
        QStringLiteral("demo-password-file"),
        QStringLiteral("File holding the demo accounts' password (else one is generated and printed)."),
        QStringLiteral("file"));
    const QCommandLineOption accessTtl(QStringLiteral("access-ttl"),
                                       QStringLiteral("Access-token lifetime in seconds (default 900)."),
                                       QStringLiteral("seconds"), QStringLiteral("900"));
    const QCommandLineOption strictRefresh(
        QStringLiteral("strict-refresh"),
        QStringLiteral("End a session when one of its rotated refresh tokens is used again (default: allowed "
                       "within 30 s)."));
    const QCommandLineOption botCheck(
        QStringLiteral("bot-check"),
        QStringLiteral("Ask for a \"turnstile\" bot-check token with this site key instead of codes."),
        QStringLiteral("sitekey"));
    const QCommandLineOption botTokenFile(QStringLiteral("bot-token-file"),
                                          QStringLiteral("File holding the accepted bot-check token."),
                                          QStringLiteral("file"));
    const QCommandLineOption maxUpload(QStringLiteral("max-upload-mb"),
                                       QStringLiteral("Largest accepted upload in MB (default 10)."),
                                       QStringLiteral("mb"), QStringLiteral("10"));
    parser.addOptions(
        {port, data, host, seed, demoPasswordFile, accessTtl, strictRefresh, botCheck, botTokenFile, maxUpload});
    // Prints and exits by itself for --help, --version and unknown options, so the code below sees
    // only a command line that parsed.
    parser.process(app);

    QTextStream err(stderr);
    QTextStream out(stdout);
    // Wrong options and a failed start both end with exit code 2 and one line on stderr, which
    // leaves stdout to the status text.
    auto fail = [&err](const QString &text) {
        err << "velkari-devserver: " << text << Qt::endl;
        return 2;
    };
    if (!parser.isSet(data))
        return fail(QStringLiteral("--data DIR is required"));

    velkari::devserver::DevServer::Options options;
    options.dataDir = parser.value(data);
    bool ok = false;
    // Defaults are strings and take the same path as typed values. toUInt refuses "-1" and "abc"
    // through ok, and the range test must come before the cast: 65536 would wrap to 0, which means
    // any free port.
    const uint portValue = parser.value(port).toUInt(&ok);
    if (!ok || portValue > 65535)
        return fail(QStringLiteral("--port must be 0..65535"));
    options.port = quint16(portValue);
    if (!options.host.setAddress(parser.value(host)))
        return fail(QStringLiteral("--host must be an IP address"));
    // toInt sets ok afresh, so the result of the port check does not carry over.
    options.accessTtlSeconds = parser.value(accessTtl).toInt(&ok);
    if (!ok)
        return fail(QStringLiteral("--access-ttl must be a number of seconds"));
    options.strictRefresh = parser.isSet(strictRefresh);
    options.maxUploadMb = parser.value(maxUpload).toInt(&ok);
    if (!ok)
        return fail(QStringLiteral("--max-upload-mb must be a number"));
    QString error;
    // The site key and the accepted token belong together, so the key alone is an error. A token
    // file given without --bot-check is not read.
    if (parser.isSet(botCheck)) {
        options.botCheckSiteKey = parser.value(botCheck);
        if (!parser.isSet(botTokenFile))
            return fail(QStringLiteral("--bot-check needs --bot-token-file"));
        if (!readSecretFile(parser.value(botTokenFile), &options.botCheckToken, &error))
            return fail(error);
    }
    options.seedDemo = parser.isSet(seed);
    if (parser.isSet(demoPasswordFile)
        && !readSecretFile(parser.value(demoPasswordFile), &options.demoPassword, &error))
        return fail(error);
    // Noted from the options before the server exists, so the report below can tell a password
    // that was supplied from one that was generated.
    const bool passwordFromFile = !options.demoPassword.isEmpty();

    // Declared after app, so it is destroyed before the application object when main returns.
    velkari::devserver::DevServer server(options);
    if (!server.start(&error))
        return fail(error);

    // The address is asked of the running server and not put together from the options, because
    // port 0 leaves the number open until the socket is bound.
    out << "velkari-devserver listening on " << server.baseUrl().toString() << Qt::endl;
    // No slash is written between the two parts, so this relies on baseUrl() ending in one.
    out << "  REST: " << server.baseUrl().toString() << "api/mobile/" << Qt::endl;
    out << "  hub:  " << server.hubUrl().toString() << Qt::endl;
    out << "  outbox: " << options.dataDir << "/outbox.log" << Qt::endl;
    if (options.seedDemo) {
        out << "  demo accounts: " << server.demoEmails().join(QStringLiteral(", ")) << Qt::endl;
        // Three cases: an empty password means the accounts were there already, one from a file is
        // reported by its path only, and a generated one is printed because the user has no other
        // copy from the command line.
        if (server.demoPassword().isEmpty())
            out << "  demo password: unchanged (the accounts existed already)" << Qt::endl;
        else if (passwordFromFile)
            out << "  demo password: from " << parser.value(demoPasswordFile) << Qt::endl;
        else
            out << "  demo password: " << server.demoPassword() << Qt::endl;
    }
    // Qt::endl flushes, so a script reading a pipe sees this line before the event loop starts.
    out << "  ready in " << clock.elapsed() << " ms" << Qt::endl;

    return app.exec();
}
