/*
 * Turns call and playback figures into single lines of text. callStatsLines() asks the open
 * connections first and then the running outputs through playbackStats(), and logCallSummary()
 * writes the same lines to the debug log. Nothing is kept between calls; with no connection and no
 * output the list is empty.
 */
#include "webrtc/call_stats.h"

#include "webrtc/detail/audio_output.h"

#include "webrtc/peer_connection.h"
#include "webrtc/webrtc_log.h"

namespace velkari::webrtc {

QString ConnectionStats::line() const
{
    const QString rtt
        = roundTripMs ? QString::number(*roundTripMs, 'f', 0) + QStringLiteral(" ms") : QStringLiteral("?");
    const QString pair
        = localCandidate.isEmpty() ? QStringLiteral("none") : localCandidate + QStringLiteral(" -> ") + remoteCandidate;
    // The loss is a share and prints as a percentage: 0.025 becomes 2.5 %.
    return QStringLiteral("%1: received %2, lost %3, jitter %4 ms, jitter buffer %5 ms, concealed %6 (%7 ms), "
                          "peer lost %8 %, rtt %9, pair %10")
        .arg(connection)
        .arg(packetsReceived)
        .arg(packetsLost)
        .arg(jitterMs, 0, 'f', 1)
        .arg(jitterBufferDelayMs, 0, 'f', 1)
        .arg(concealedPackets)
        .arg(concealedMs, 0, 'f', 0)
        .arg(lossReportedByPeer * 100.0, 0, 'f', 1)
        .arg(rtt, pair);
}

QString PlaybackStats::line() const
{
    // arg() fills the lowest number left, so the name, given last, lands in front as %5. Slots
    // last 10 ms: a longest run of 7 prints as 70 ms.
    return QStringLiteral("%5 played: %1 of %2 10-ms slots with audio (%3 %), longest silence %4 ms")
        .arg(slotsWithAudio)
        .arg(slotCount)
        .arg(audioShare() * 100.0, 0, 'f', 1)
        .arg(longestSilentRun * 10)
        .arg(output);
}

QList<PlaybackStats> playbackStats()
{
    QList<PlaybackStats> list;
    // running() hands out shared pointers, so no output is destroyed while its figures are read.
    for (const auto &output : detail::AudioOutput::running()) {
        PlaybackStats stats = output->playback();
        stats.output = output->name();
        list.append(stats);
    }
    return list;
}

QStringList callStatsLines()
{
    QStringList lines;
    for (const PeerConnection *connection : PeerConnection::openConnections())
        lines.append(connection->stats().line());
    for (const PlaybackStats &played : playbackStats())
        lines.append(played.line());
    return lines;
}

void logCallSummary()
{
    for (const QString &line : callStatsLines())
        qCDebug(lcWebrtc).noquote() << "call media:" << line;
}

} // namespace velkari::webrtc
