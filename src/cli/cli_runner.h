#pragma once
// Runs one velkari-cli command over VelkariApi and prints its outcome.
#include <QCoroTask>
#include <QJsonValue>
#include <QObject>
#include <QStringList>
#include <memory>
#include <optional>

#include "api/api_client.h"
#include "realtime/realtime_service.h"
#include "cli_args.h"

namespace velkari::cli {

// Exit statuses: 0 done, 1 the server refused (ApiException), 2 transport or
// unreadable answer, 64 bad command line or local file.
enum ExitStatus { ExitOk = 0, ExitApi = 1, ExitTransport = 2, ExitUsage = 64 };

struct CliOutcome {
    std::optional<QString> message;
    QJsonValue data;
    // The command printed its own output (listen).
    bool quiet = false;
};

class CliRunner : public QObject {
    Q_OBJECT
public:
    explicit CliRunner(QStringList arguments, QObject *parent = nullptr);
    QCoro::Task<int> run();
    static QString usage();

private:
    QCoro::Task<CliOutcome> dispatch();
    QCoro::Task<CliOutcome> account(const QString &command);
    QCoro::Task<CliOutcome> conversation(const QString &command);
    QCoro::Task<CliOutcome> social(const QString &command);
    QCoro::Task<CliOutcome> groups(const QString &command);
    QCoro::Task<CliOutcome> admin();
    QCoro::Task<CliOutcome> download();
    QCoro::Task<CliOutcome> realtime(const QString &command);
    QCoro::Task<CliOutcome> voice(const QString &command);

    QString secret(const char *option, const char *what);
    UploadFile readUpload(const QString &path) const;

    QStringList m_arguments;
    CliArgs m_args;
    std::unique_ptr<VelkariApi> m_api;
    // Declared after the API client: it goes first.
    std::unique_ptr<RealtimeService> m_realtime;
};

} // namespace velkari::cli
