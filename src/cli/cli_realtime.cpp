// velkari-cli listen and invoke: the hub through RealtimeService, as the
// application uses it.
#include "cli_runner.h"
#include "listen_printer.h"

#include <QCoroSignal>
#include <QJsonArray>
#include <QJsonDocument>

namespace velkari::cli {

using namespace Qt::StringLiterals;

namespace {
QJsonValue jsonArgument(const QString &word, int position)
{
    // One JSON value: wrapped in a list, so "1,2" cannot pass for one.
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson("[" + word.toUtf8() + "]", &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        throw UsageError(QStringLiteral("argument %1 is not one JSON value (texts need quotes: '\"VK1\"'): %2")
                             .arg(position)
                             .arg(word.left(80)));
    return doc.array().at(0);
}

ApiException noSession()
{
    return ApiException(u"Oturum bulunamadı. Lütfen tekrar giriş yap."_s);
}
} // namespace

QCoro::Task<CliOutcome> CliRunner::realtime(const QString &command)
{
    const QStringList common{u"base-url"_s, u"profile"_s, u"verbose"_s};
    QPointer<CliRunner> self(this);
    if (command == u"invoke"_s) {
        m_args.allowOnly(common);
        const QString method = m_args.word(1, "hub method");
        QJsonArray arguments;
        for (qsizetype i = 2; i < m_args.positional().size(); ++i)
            arguments.append(jsonArgument(m_args.positional().at(i), int(i - 1)));
        if (!m_api->hasSession())
            throw noSession();
        m_realtime = std::make_unique<RealtimeService>(m_api.get());
        const QJsonValue result = co_await m_realtime->invoke(method, arguments);
        if (!self)
            co_return CliOutcome{};
        co_await m_realtime->stop();
        // A method without a result completes with nothing: shown as null.
        co_return CliOutcome{std::nullopt, result.isUndefined() ? QJsonValue(QJsonValue::Null) : result};
    }

    m_args.allowOnly(common + QStringList{u"count"_s});
    const std::optional<qint64> count = m_args.integerOption(u"count"_s);
    if (count && *count < 1)
        throw UsageError(u"--count must be at least 1"_s);
    if (!m_api->hasSession())
        throw noSession();
    m_realtime = std::make_unique<RealtimeService>(m_api.get());
    ListenPrinter printer(m_realtime.get(), m_api.get(), count);
    co_await m_realtime->start();
    if (!self)
        co_return CliOutcome{};
    // A first attempt that failed is worth a line; the retries go on meanwhile.
    if (!m_realtime->connected())
        printer.printConnected(false);
    if (!m_api->hasSession())
        throw noSession();
    if (!printer.isFinished()) {
        co_await qCoro(&printer, &ListenPrinter::finished);
        if (!self)
            co_return CliOutcome{};
    }
    if (printer.sessionLost())
        throw noSession();
    // Our own stop is no news to print.
    QObject::disconnect(m_realtime.get(), nullptr, &printer, nullptr);
    co_await m_realtime->stop();
    CliOutcome outcome;
    outcome.quiet = true;
    co_return outcome;
}

} // namespace velkari::cli
