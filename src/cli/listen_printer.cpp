/*
 * Turns the real-time service's signals into JSON lines on stdout. Records from the four streams
 * all pass through print(), which counts them against the limit, while connection changes go
 * straight to printLine() and are not counted. Both endings set their flags before emitting
 * finished(), so a slot can already read isFinished() and sessionLost().
 */
#include "listen_printer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

namespace velkari::cli {

using namespace Qt::StringLiterals;

namespace {
void printLine(const QJsonObject &object)
{
    const QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
    // Stdout is usually block-buffered when piped, so without the flush a reader would get lines
    // late.
    std::fflush(stdout);
}
} // namespace

ListenPrinter::ListenPrinter(RealtimeService *service, VelkariApi *api, std::optional<qint64> limit, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_limit(limit)
{
    connect(service, &RealtimeService::changes, this, [this](const RealtimeMessageChange &r) { print(r); });
    connect(service, &RealtimeService::directSignals, this, [this](const DirectCallSignal &r) { print(r); });
    connect(service, &RealtimeService::groupRoomEvents, this, [this](const GroupVoiceRoomEvent &r) { print(r); });
    connect(service, &RealtimeService::groupSignals, this, [this](const GroupVoiceSignal &r) { print(r); });
    connect(service, &RealtimeService::connectedChanged, this, &ListenPrinter::printConnected);
    // A session the server ended (or a failed refresh) stops the retries for good.
    connect(api, &VelkariApi::sessionChanged, this, [this] {
        if (m_api && !m_api->hasSession() && !m_sessionLost) {
            m_sessionLost = true;
            m_finished = true;
            emit finished();
        }
    });
}

void ListenPrinter::printConnected(bool connected)
{
    printLine(QJsonObject{{u"connected"_s, connected}});
}

void ListenPrinter::print(const realtime::HubRecord &record)
{
    // With a limit of 2, a third record finds m_printed at 2 and is dropped, so finished() is not
    // emitted again here.
    if (m_limit && m_printed >= *m_limit)
        return;
    printLine(QJsonObject{{u"stream"_s, realtime::streamNameOf(record)}, {u"record"_s, realtime::recordJson(record)}});
    ++m_printed;
    if (m_limit && m_printed == *m_limit) {
        m_finished = true;
        emit finished();
    }
}

} // namespace velkari::cli
