// velkari-cli: a headless client over the same libraries, for scripting and
// diagnostics. One command per run; see CliRunner::usage().
#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

#include "cli_runner.h"

namespace {
QCoro::Task<void> runAndExit(velkari::cli::CliRunner *runner)
{
    const int status = co_await runner->run();
    QCoreApplication::exit(status);
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Velkari"));
    QCoreApplication::setApplicationName(QStringLiteral("velkari-cli"));
    QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.isEmpty() || arguments.contains(QStringLiteral("--help"))
        || arguments.contains(QStringLiteral("-h"))) {
        // No arguments is a usage error, on stderr with ExitUsage; a help flag anywhere in the
        // arguments prints to stdout and returns 0.
        std::fputs(velkari::cli::CliRunner::usage().toUtf8().constData(), arguments.isEmpty() ? stderr : stdout);
        return arguments.isEmpty() ? velkari::cli::ExitUsage : 0;
    }
    velkari::cli::CliRunner runner(arguments);
    // Started from the event loop because QCoreApplication::exit() has no effect before exec()
    // runs: a command that completes without suspending would otherwise leave the loop running.
    // The dropped task carries on detached.
    QTimer::singleShot(0, &app, [&runner] { runAndExit(&runner); });
    return app.exec();
}
