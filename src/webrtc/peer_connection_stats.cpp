// A connection's figures, read from webrtcbin once a second while it is
// connected: what arrives, what the peer reports losing of ours, and the
// candidate pair in use.
#include <gst/webrtc/webrtc.h>

#include "webrtc/detail/relay.h"
#include "webrtc/detail/remote_decoder.h"

#include "webrtc/peer_connection.h"

#include <QHash>
#include <QTimer>
#include <memory>

namespace velkari::webrtc {

namespace {
constexpr std::chrono::seconds kStatsInterval{1};

using StatsIndex = QHash<QString, const GstStructure *>;

// Maps each nested structure's field name, which serves as its id, to the structure. The pointers
// are borrowed from the reply, so the index must not outlive it.
StatsIndex indexStats(const GstStructure *reply)
{
    StatsIndex index;
    gst_structure_foreach(
        reply,
        [](GQuark field, const GValue *value, gpointer data) -> gboolean {
            if (GST_VALUE_HOLDS_STRUCTURE(value))
                static_cast<StatsIndex *>(data)->insert(QString::fromUtf8(g_quark_to_string(field)),
                                                        gst_value_get_structure(value));
            return TRUE;
        },
        &index);
    return index;
}

GstWebRTCStatsType typeOf(const GstStructure *s)
{
    // Zero is no value of the enumeration, so an entry without a type lands in the default branch
    // of onStats.
    GstWebRTCStatsType type = GstWebRTCStatsType(0);
    gst_structure_get(s, "type", GST_TYPE_WEBRTC_STATS_TYPE, &type, nullptr);
    return type;
}

// A null structure or a missing field gives an empty string, so a lookup that leads nowhere can be
// passed on without a check.
QString text(const GstStructure *s, const char *field)
{
    const gchar *value = s ? gst_structure_get_string(s, field) : nullptr;
    return value ? QString::fromUtf8(value) : QString();
}

// Gives "type address:port" for the candidate with this id, or an empty string when the reply has
// no such entry.
QString candidate(const StatsIndex &index, const QString &id)
{
    const GstStructure *s = index.value(id);
    if (!s)
        return {};
    guint port = 0;
    gst_structure_get_uint(s, "port", &port);
    return QStringLiteral("%1 %2:%3").arg(text(s, "candidate-type"), text(s, "address")).arg(port);
}

// Carries what the promise callback needs. The shared relay stays alive until the promise frees
// this struct; the callback itself only passes the owner pointer on and never dereferences it.
struct StatsReply {
    std::shared_ptr<detail::Relay> relay;
    PeerConnection *owner; // used only by functions the relay runs
};
} // namespace

void PeerConnection::startStats()
{
    // An existing timer makes a second call do nothing, so requests never run at double rate.
    if (m_statsTimer || m_closed)
        return;
    m_statsTimer = new QTimer(this);
    m_statsTimer->setInterval(kStatsInterval);
    connect(m_statsTimer, &QTimer::timeout, this, &PeerConnection::requestStats);
    m_statsTimer->start();
}

void PeerConnection::stopStats()
{
    // A request already under way is not cancelled; its reply still goes through onStats, which
    // clears m_statsPending.
    delete m_statsTimer;
    m_statsTimer = nullptr;
}

void PeerConnection::requestStats()
{
    // One request at a time: when a reply takes longer than the interval, the ticks in between are
    // skipped instead of piling up.
    if (m_closed || m_statsPending)
        return;
    m_statsPending = true;
    GstPromise *promise = gst_promise_new_with_change_func(
        [](GstPromise *promise, gpointer data) {
            auto *reply = static_cast<StatsReply *>(data);
            std::shared_ptr<GstStructure> copy;
            // The reply belongs to the promise, so it is copied for the later task. Any result but
            // a reply leaves the copy null, and onStats is still posted, because it has to clear
            // m_statsPending.
            if (gst_promise_wait(promise) == GST_PROMISE_RESULT_REPLIED && gst_promise_get_reply(promise))
                copy.reset(gst_structure_copy(gst_promise_get_reply(promise)), gst_structure_free);
            reply->relay->post([owner = reply->owner, copy] { owner->onStats(copy.get()); });
        },
        new StatsReply{m_relay, this}, [](gpointer data) { delete static_cast<StatsReply *>(data); });
    g_signal_emit_by_name(m_webrtc, "get-stats", nullptr, promise);
    gst_promise_unref(promise);
}

void PeerConnection::onStats(const GstStructure *reply)
{
    // Cleared before the early return; otherwise one failed reply would stop further requests for
    // good.
    m_statsPending = false;
    if (m_closed || !reply)
        return;
    const StatsIndex index = indexStats(reply);
    ConnectionStats stats;
    stats.connection = m_name;
    // The hash has no fixed order, which does not matter: sums and maxima are independent of it,
    // and the transport case finds its pair through the complete index.
    for (const GstStructure *s : index) {
        switch (typeOf(s)) {
        case GST_WEBRTC_STATS_INBOUND_RTP: {
            guint64 received = 0;
            gint64 lost = 0;
            double jitter = 0;
            if (gst_structure_get_uint64(s, "packets-received", &received))
                stats.packetsReceived += received;
            // Signed, because RTP's loss count can go below zero when duplicates arrive.
            if (gst_structure_get_int64(s, "packets-lost", &lost))
                stats.packetsLost += lost;
            // Jitter comes in seconds: 0.012 becomes 12 ms. Packet counts add up over the streams,
            // but for jitter the worst stream counts.
            if (gst_structure_get_double(s, "jitter", &jitter))
                stats.jitterMs = std::max(stats.jitterMs, jitter * 1000.0);
            break;
        }
        case GST_WEBRTC_STATS_REMOTE_INBOUND_RTP: {
            double fraction = 0, rtt = 0;
            if (gst_structure_get_double(s, "fraction-lost", &fraction))
                stats.lossReportedByPeer = std::max(stats.lossReportedByPeer, fraction);
            // Zero means no measurement yet and must not replace a real value.
            if (gst_structure_get_double(s, "round-trip-time", &rtt) && rtt > 0)
                stats.roundTripMs = rtt * 1000.0;
            break;
        }
        case GST_WEBRTC_STATS_TRANSPORT: {
            const GstStructure *pair = index.value(text(s, "selected-candidate-pair-id"));
            // The first transport that yields a local candidate wins; while the text is still
            // empty, a later transport may fill it.
            if (pair && stats.localCandidate.isEmpty()) {
                stats.localCandidate = candidate(index, text(pair, "local-candidate-id"));
                stats.remoteCandidate = candidate(index, text(pair, "remote-candidate-id"));
            }
            break;
        }
        default:
            break;
        }
    }
    for (const auto &decoder : std::as_const(m_decoders))
        decoder->addStats(stats);
    // Replaced as a whole at the end, so a failed reply leaves the previous figures standing.
    m_stats = stats;
}

} // namespace velkari::webrtc
