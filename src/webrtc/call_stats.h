#pragma once
// What a call's media did: per connection from the engine's statistics and
// the decoder, and for the played output as a whole. Lines for the
// command-line client's --stats and for the debug log at the end of a call.
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace velkari::webrtc {

class PeerConnection;

struct ConnectionStats {
    QString connection; // the connection's name in the log ("peer-3")
    quint64 packetsReceived = 0;
    qint64 packetsLost = 0; // what the jitter buffer gave up on
    double jitterMs = 0; // of the arrivals, as RFC 3550 counts it
    double jitterBufferDelayMs = 0; // mean wait of a packet in the jitter buffer, last second
    quint64 concealedPackets = 0; // the decoder's gaps filled by concealment or FEC
    double concealedMs = 0;
    double lossReportedByPeer = 0; // share of our packets the peer's last report counts as lost
    std::optional<double> roundTripMs;
    QString localCandidate; // "srflx 203.0.113.21:40412", empty before a pair is chosen
    QString remoteCandidate;

    QString line() const;
};

// The played output (after the mix) in 10-ms slots, from its first slot with
// audio: a device that starves or a stream with holes shows here.
struct PlaybackStats {
    QString output; // the playback pipeline's name
    quint64 slotCount = 0;
    quint64 slotsWithAudio = 0;
    quint64 longestSilentRun = 0; // in slots

    double audioShare() const { return slotCount ? double(slotsWithAudio) / double(slotCount) : 0.0; }
    QString line() const;
};

// The outputs that play now.
QList<PlaybackStats> playbackStats();

// Every open connection's latest figures (read once a second while it is
// connected) and the played output's, as one line each.
QStringList callStatsLines();
// The same lines to the debug log, headed "call media:". The voice layer
// calls it when a call ends, before it closes the connections.
void logCallSummary();

} // namespace velkari::webrtc
