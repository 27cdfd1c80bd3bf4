/*
 * Drives one webrtcbin pipeline: it sends the microphone's already encoded packets and turns
 * incoming pads into remote streams. GStreamer's callbacks come on its own threads; they open the
 * send gate or attach a decoder at once and post the rest through the relay, so the connection's
 * state changes on its own thread. Creating and setting descriptions are coroutines built on
 * runPromise(), which lists each wait in m_pending so that close() can end it. The pipeline starts
 * with the first track or description, and after close() the webrtcbin pointer is null, so methods
 * test m_closed first.
 */
#include <gst/webrtc/webrtc.h>

#include "webrtc/detail/audio_fanout.h"
#include "webrtc/detail/completion.h"
#include "webrtc/detail/pipeline.h"
#include "webrtc/detail/relay.h"
#include "webrtc/detail/remote_decoder.h"
#include "webrtc/detail/sdp_util.h"
#include "webrtc/detail/send_gate.h"

#include "webrtc/engine_error.h"
#include "webrtc/local_audio_stream.h"
#include "webrtc/peer_connection.h"
#include "webrtc/remote_audio_stream.h"
#include "webrtc/webrtc_log.h"

#include <QCoroSignal>
#include <QMetaEnum>
#include <QTimer>
#include <atomic>
#include <utility>

namespace velkari::webrtc {

namespace {
std::atomic<int> g_peerSerial{0};
// The GUI thread's open connections, for the figures of a whole call.
QList<PeerConnection *> &openList()
{
    // There is no lock: the constructor and close() change the list, so both must run on the GUI
    // thread.
    static QList<PeerConnection *> list;
    return list;
}
constexpr std::chrono::seconds kPromiseTimeout{15};
using detail::kOpusPayload;
using detail::opusOfferCaps;
using detail::opusRtpCaps;
using detail::opusStreamCaps;

// What webrtcbin callbacks may use: the relay to the connection and, only
// inside functions the relay runs, the connection itself.
struct CallbackContext {
    std::shared_ptr<detail::Relay> relay;
    PeerConnection *owner;
    std::shared_ptr<detail::SendGate> sendGate; // any thread
};

// Connects a handler whose last argument is the context. Each connection gets its own box around
// the shared pointer, and the closure frees the box when the handler goes, so the context outlives
// every call. Callers write +[] because G_CALLBACK needs a plain function pointer, not a lambda
// object.
template <typename Callback>
void connectSignal(GstElement *element, const char *signal, Callback callback,
                   const std::shared_ptr<CallbackContext> &context)
{
    g_signal_connect_data(
        element, signal, G_CALLBACK(callback), new detail::SharedData<CallbackContext>{context},
        [](gpointer data, GClosure *) { detail::SharedData<CallbackContext>::destroy(data); }, GConnectFlags(0));
}

PeerConnection::ConnectionState toConnectionState(int state)
{
    switch (state) {
    case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTING:
        return PeerConnection::ConnectionState::Connecting;
    case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTED:
        return PeerConnection::ConnectionState::Connected;
    case GST_WEBRTC_PEER_CONNECTION_STATE_DISCONNECTED:
        return PeerConnection::ConnectionState::Disconnected;
    case GST_WEBRTC_PEER_CONNECTION_STATE_FAILED:
        return PeerConnection::ConnectionState::Failed;
    case GST_WEBRTC_PEER_CONNECTION_STATE_CLOSED:
        return PeerConnection::ConnectionState::Closed;
    // Covers webrtcbin's own "new" state and any value not listed above.
    default:
        return PeerConnection::ConnectionState::New;
    }
}
} // namespace

PeerConnection::PeerConnection(const PeerConnectionConfig &config, QObject *parent)
    : QObject(parent)
    , m_name(QStringLiteral("peer-%1").arg(++g_peerSerial))
    , m_relay(detail::Relay::create(this))
    , m_sendGate(std::make_shared<detail::SendGate>())
    , m_noMediaTimeout(config.noMediaTimeout)
{
    // Checked before a pipeline exists. Empty text and "unified-plan" in any letter case pass;
    // "plan-b" throws.
    if (!config.sdpSemantics.isEmpty()
        && config.sdpSemantics.compare(QLatin1String("unified-plan"), Qt::CaseInsensitive) != 0)
        throw EngineError(QStringLiteral("SDP semantics \"%1\" are not supported").arg(config.sdpSemantics));

    m_pipeline = std::make_unique<detail::Pipeline>(QStringLiteral("velkari-") + m_name);
    m_webrtc = detail::makeElement("webrtcbin", "webrtc");
    // Max-bundle holds unless the configuration names one of the other two policies.
    GstWebRTCBundlePolicy bundle = GST_WEBRTC_BUNDLE_POLICY_MAX_BUNDLE;
    if (config.bundlePolicy == PeerConnectionConfig::BundlePolicy::Balanced)
        bundle = GST_WEBRTC_BUNDLE_POLICY_BALANCED;
    else if (config.bundlePolicy == PeerConnectionConfig::BundlePolicy::MaxCompat)
        bundle = GST_WEBRTC_BUNDLE_POLICY_MAX_COMPAT;
    g_object_set(m_webrtc, "bundle-policy", bundle, nullptr);
    const QString stun = config.webrtcbinStunServer();
    if (!stun.isEmpty())
        g_object_set(m_webrtc, "stun-server", stun.toUtf8().constData(), nullptr);
    gst_bin_add(m_pipeline->bin(), m_webrtc);

    // One context serves the bus handler and all the signals below. It keeps the relay and the
    // gate alive by itself; the owner is a bare pointer, which is why it may be followed only in
    // functions the relay runs.
    auto context = std::make_shared<CallbackContext>(CallbackContext{m_relay, this, m_sendGate});
    m_pipeline->setBusHandler([context](GstMessage *message) {
        if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_ERROR)
            return;
        context->relay->post(
            [owner = context->owner, error = detail::errorText(message)] { owner->onPipelineError(error); });
    });
    connectSignal(
        m_webrtc, "on-negotiation-needed",
        +[](GstElement *, gpointer data) {
            auto *c = detail::SharedData<CallbackContext>::get(data);
            c->relay->post([owner = c->owner] { Q_EMIT owner->negotiationNeeded(); });
        },
        context);
    // The candidate text belongs to the signal emission, so it is copied into a QString before the
    // post.
    connectSignal(
        m_webrtc, "on-ice-candidate",
        +[](GstElement *, guint mline, gchar *candidate, gpointer data) {
            auto *c = detail::SharedData<CallbackContext>::get(data);
            c->relay->post([owner = c->owner, mline, text = QString::fromUtf8(candidate)] {
                owner->onLocalCandidate(mline, text);
            });
        },
        context);
    connectSignal(
        m_webrtc, "notify::connection-state",
        +[](GstElement *webrtc, GParamSpec *, gpointer data) {
            auto *c = detail::SharedData<CallbackContext>::get(data);
            GstWebRTCPeerConnectionState state;
            g_object_get(webrtc, "connection-state", &state, nullptr);
            // Opened on the engine's thread, at once: every packet held back
            // after the handshake is one the peer would count as lost.
            if (state == GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTED)
                c->sendGate->open();
            c->relay->post([owner = c->owner, state] { owner->onConnectionState(int(state)); });
        },
        context);
    connectSignal(
        m_webrtc, "notify::ice-gathering-state",
        +[](GstElement *webrtc, GParamSpec *, gpointer data) {
            auto *c = detail::SharedData<CallbackContext>::get(data);
            GstWebRTCICEGatheringState state;
            g_object_get(webrtc, "ice-gathering-state", &state, nullptr);
            if (state == GST_WEBRTC_ICE_GATHERING_STATE_COMPLETE)
                c->relay->post([owner = c->owner] { Q_EMIT owner->iceGatheringComplete(); });
        },
        context);
    // RTCP counts as well as RTP: a muted peer sends no audio but still reports.
    detail::GstRef<GstElement> rtpbin(gst_bin_get_by_name(GST_BIN(m_webrtc), "rtpbin"));
    // Without an rtpbin the connection still works, but reports alone no longer count as a sign of
    // life; only a new remote track does.
    if (rtpbin) {
        // A second of packets missing at once is a path that came back: the
        // jitter buffer starts over from the new packets (default: a minute).
        g_object_set(rtpbin.get(), "max-dropout-time", guint(1000), nullptr);
        connectSignal(
            rtpbin.get(), "on-ssrc-active",
            +[](GstElement *, guint, guint, gpointer data) {
                auto *c = detail::SharedData<CallbackContext>::get(data);
                c->relay->post([owner = c->owner] { owner->onRemotePacket(); });
            },
            context);
    }
    connectSignal(
        m_webrtc, "pad-added",
        +[](GstElement *webrtc, GstPad *pad, gpointer data) {
            // The sink pad that addTrack() requests is announced here too; only source pads carry
            // the peer's media.
            if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC)
                return;
            // Attached within the callback, not posted, so the new pad has its receiver before
            // webrtcbin goes on. Only the finished decoder crosses to the connection's thread; a
            // pad that yields none is ignored.
            auto decoder = detail::RemoteDecoder::attach(webrtc, pad);
            if (!decoder)
                return;
            auto *c = detail::SharedData<CallbackContext>::get(data);
            c->relay->post([owner = c->owner, name = QString::fromUtf8(GST_PAD_NAME(pad)), decoder] {
                owner->onRemoteTrack(name, decoder);
            });
        },
        context);
    m_stats.connection = m_name;
    openList().append(this);
    qCDebug(lcWebrtc).noquote() << m_name << "created" << (stun.isEmpty() ? QStringLiteral("without STUN") : stun);
}

PeerConnection::~PeerConnection()
{
    close();
}

QList<PeerConnection *> PeerConnection::openConnections()
{
    return openList();
}

void PeerConnection::ensureOpen() const
{
    if (m_closed)
        throw EngineError(QStringLiteral("the peer connection is closed"));
}

// Starts the pipeline once. The flag is set after play() returns, so a start that throws is tried
// again by the next caller.
void PeerConnection::ensurePlaying()
{
    if (m_playing)
        return;
    m_pipeline->play();
    m_playing = true;
}

// Sends the stream's packets over this connection. The order matters: link the source to
// webrtcbin, put the gate on the line, keep the transceiver for later descriptions, start the
// pipeline, and only then let the fanout feed the source.
void PeerConnection::addTrack(LocalAudioStream *stream)
{
    ensureOpen();
    if (!stream || stream->isStopped())
        throw EngineError(QStringLiteral("the microphone is not open"));
    if (m_micSource)
        throw EngineError(QStringLiteral("the connection already sends a track"));

    // The microphone is encoded once, in its own pipeline; every connection
    // takes the same RTP packets (and their caps) from its fanout.
    GstElement *source = detail::makeElement("appsrc", "microphone");
    detail::configureFanoutSource(source, false);
    GstElement *rtpCaps = detail::makeElement("capsfilter");
    GstCaps *caps = opusStreamCaps(stream->ssrc());
    g_object_set(rtpCaps, "caps", caps, nullptr);
    gst_caps_unref(caps);
    gst_bin_add_many(m_pipeline->bin(), source, rtpCaps, nullptr);
    // Requesting the pad makes webrtcbin create the transceiver for this line; "%u" leaves the
    // pad's number to webrtcbin.
    detail::GstRef<GstPad> sinkPad(gst_element_request_pad_simple(m_webrtc, "sink_%u"));
    detail::GstRef<GstPad> capsPad(gst_element_get_static_pad(rtpCaps, "src"));
    if (!gst_element_link(source, rtpCaps) || !sinkPad || gst_pad_link(capsPad.get(), sinkPad.get()) != GST_PAD_LINK_OK)
        throw EngineError(QStringLiteral("the microphone could not be linked to the connection"));
    // The gate sits behind the caps filter: the caps event still reaches webrtcbin while the
    // packets are dropped, so the line can be described before the transport is up.
    detail::SendGate::attach(m_sendGate, capsPad.get());
    // Until the first packet's caps reach the pad, webrtcbin describes the
    // line from these preferences alone; they are complete from the start
    // (see setCodecPreferences).
    GstWebRTCRTPTransceiver *transceiver = nullptr;
    // A pad without this property leaves the pointer null and ends in the error below.
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(sinkPad.get()), "transceiver"))
        g_object_get(sinkPad.get(), "transceiver", &transceiver, nullptr);
    if (!transceiver)
        throw EngineError(QStringLiteral("the connection gave the microphone no transceiver"));
    m_transceiver = transceiver;
    m_sendSsrc = stream->ssrc();
    // Elements added to a running bin do not start by themselves. The filter goes first, so that
    // the source never pushes into an inactive element. If the pipeline is not playing yet,
    // ensurePlaying() starts them with the rest.
    if (m_playing) {
        for (GstElement *e : {rtpCaps, source})
            gst_element_sync_state_with_parent(e);
    }
    m_micSource = source;
    m_localFanout = stream->fanout();
    // Fed only once the pipeline plays. The appsrc stamps each buffer on
    // arrival with its clock and base time; while the pipeline starts, the
    // clock reaches the appsrc before the new base time does, and a buffer
    // stamped in between carries the absolute clock time. webrtcbin's
    // clocksync then waits hours for it and the connection never sends.
    ensurePlaying();
    m_localFanout->addTarget(m_micSource);
    qCDebug(lcWebrtc).noquote() << m_name << "sends" << stream->id();
}

// Runs one webrtcbin action and waits for its promise. The emitter is called before the first
// suspension, so it may use objects the caller keeps only for the duration of the wait. The wait
// ends with the reply, the timeout or close(); the result may be a null pointer when there was no
// reply, so callers test it.
QCoro::Task<std::shared_ptr<GstStructure>> PeerConnection::runPromise(QString what,
                                                                      std::function<void(GstPromise *)> emitter)
{
    ensureOpen();
    detail::Completion completion(kPromiseTimeout, what);
    // Lets close() fail this wait at once instead of leaving it to the timeout.
    m_pending.append(&completion);
    GstPromise *promise = completion.makePromise();
    emitter(promise);
    gst_promise_unref(promise);
    // The connection may be deleted during the wait. The completion and the text live in the
    // coroutine's frame and survive that; the members do not, so self is tested before any of them
    // is touched.
    QPointer<PeerConnection> self(this);
    co_await qCoro(&completion, &detail::Completion::finished);
    if (!self)
        throw EngineError(what + QStringLiteral(": the peer connection is gone"));
    m_pending.removeAll(&completion);
    // Tested before the completion's own error, so that a closed connection is reported as such
    // even if webrtcbin managed to reply.
    if (m_closed)
        throw EngineError(what + QStringLiteral(": the peer connection was closed"));
    if (!completion.error().isEmpty())
        throw EngineError(completion.error());
    // Copied because the original belongs to the completion, which dies with this frame.
    GstStructure *reply = completion.reply() ? gst_structure_copy(completion.reply()) : nullptr;
    co_return std::shared_ptr<GstStructure>(reply, [](GstStructure *s) {
        if (s)
            gst_structure_free(s);
    });
}

// The common path of offers and answers. The codec preferences are set anew each time, just before
// webrtcbin reads them, because an offer and an answer need different caps on the same
// transceiver.
QCoro::Task<SessionDescription> PeerConnection::createDescription(bool offer)
{
    ensureOpen();
    ensurePlaying();
    setCodecPreferences(offer);
    // The reply carries the description in a field named after the action: "create-offer" fills
    // "offer", "create-answer" fills "answer".
    const char *signal = offer ? "create-offer" : "create-answer";
    const char *field = offer ? "offer" : "answer";
    auto reply = co_await runPromise(
        offer ? QStringLiteral("creating the offer") : QStringLiteral("creating the answer"),
        [this, signal](GstPromise *promise) { g_signal_emit_by_name(m_webrtc, signal, nullptr, promise); });
    GstWebRTCSessionDescription *description = nullptr;
    if (reply)
        gst_structure_get(reply.get(), field, GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &description, nullptr);
    // Reached with no reply at all, or with one that lacks the field, as when webrtcbin refuses
    // the request.
    if (!description)
        throw EngineError(QStringLiteral("webrtcbin gave no %1").arg(QLatin1String(field)));
    SessionDescription result = detail::fromGst(description);
    // gst_structure_get() returned a copy, which is ours to free once it is converted.
    gst_webrtc_session_description_free(description);
    result.sdp = detail::withoutUnmatchedFeedback(result.sdp);
    co_return result;
}

// Tells webrtcbin which Opus caps to describe the line with. Without a transceiver of our own, as
// when answering before any track was added, there is nothing to set.
void PeerConnection::setCodecPreferences(bool offer)
{
    if (!m_transceiver)
        return;
    // An offer names the fmtp parameters we want. An answer takes the
    // offerer's: webrtcbin answers with the intersection of the offer and
    // these caps, and a parameter fixed here with another value in the offer
    // would refuse the whole line.
    GstCaps *caps = nullptr;
    // The ssrc is named when a microphone is attached. An offer that only receives passes none,
    // and an answer without a track uses the general Opus caps.
    if (offer)
        caps = opusOfferCaps(m_sendSsrc);
    else
        caps = m_sendSsrc ? opusStreamCaps(*m_sendSsrc) : opusRtpCaps();
    g_object_set(m_transceiver, "codec-preferences", caps, nullptr);
    gst_caps_unref(caps);
}

QCoro::Task<SessionDescription> PeerConnection::createOffer(OfferOptions options)
{
    ensureOpen();
    if (options.offerToReceiveVideo)
        qCDebug(lcWebrtc).noquote() << m_name << "audio only: video is not offered";
    // A receive-only line is added at most once: the first offer without a microphone creates it
    // and sets m_receiverAdded, and a second offer describes the same line again instead of adding
    // another.
    if (!m_micSource && !m_receiverAdded && options.offerToReceiveAudio) {
        // Nothing to send: still offer to receive audio.
        GstCaps *caps = opusOfferCaps(std::nullopt);
        GstWebRTCRTPTransceiver *transceiver = nullptr;
        g_signal_emit_by_name(m_webrtc, "add-transceiver", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_RECVONLY, caps,
                              &transceiver);
        gst_caps_unref(caps);
        m_transceiver = transceiver;
        m_receiverAdded = true;
    }
    co_return co_await createDescription(true);
}

// The options are ignored: an answer follows the lines of the remote offer, and
// offerToReceiveAudio can add none.
QCoro::Task<SessionDescription> PeerConnection::createAnswer(OfferOptions)
{
    co_return co_await createDescription(false);
}

// Hands a description to webrtcbin and records it once that has succeeded. A remote one is then
// checked for refused audio, and the candidates held until now are applied.
QCoro::Task<void> PeerConnection::setDescription(bool local, SessionDescription description)
{
    ensureOpen();
    // Parsed first, so bad text throws before any member has changed.
    GstWebRTCSessionDescription *native = detail::toGst(description); // throws for bad text
    const QStringList mids = detail::mediaIds(description.sdp);
    if (local)
        m_localMids = mids; // candidates gathered from now on name their mid
    ensurePlaying();
    const QString what = local ? QStringLiteral("setting the local %1").arg(description.type)
                               : QStringLiteral("setting the remote %1").arg(description.type);
    // The native description stays ours whether the action succeeds or throws, so both ways free
    // it. It must live until the wait is over, hence the catch and rethrow.
    try {
        co_await runPromise(what, [this, local, native](GstPromise *promise) {
            g_signal_emit_by_name(m_webrtc, local ? "set-local-description" : "set-remote-description", native,
                                  promise);
        });
    } catch (...) {
        gst_webrtc_session_description_free(native);
        throw;
    }
    gst_webrtc_session_description_free(native);
    if (local) {
        m_localDescription = description;
        co_return;
    }
    m_remoteDescription = description;
    m_remoteMids = mids;
    // Only a reply to our offer can refuse it; a remote offer without usable audio is not judged
    // here. failMedia() queues its signal, so no listener runs before the candidates below are
    // applied.
    if (description.type != QLatin1String("offer") && detail::refusesAudio(description.sdp))
        failMedia(MediaFailure::Refused);
    // The member is emptied before the loop, so the loop walks a list that nothing else changes,
    // and no candidate is applied twice.
    const QList<IceCandidate> held = std::exchange(m_heldCandidates, {});
    for (const IceCandidate &candidate : held) {
        // One unusable candidate must not cost the others: it is logged and the loop goes on.
        try {
            applyCandidate(candidate);
        } catch (const EngineError &error) {
            qCDebug(lcWebrtc).noquote() << m_name << "held candidate dropped:" << error.message();
        }
    }
}

QCoro::Task<void> PeerConnection::setLocalDescription(SessionDescription description)
{
    co_await setDescription(true, std::move(description));
}

QCoro::Task<void> PeerConnection::setRemoteDescription(SessionDescription description)
{
    co_await setDescription(false, std::move(description));
}

// True once caps have been set on the microphone source's pad, which happens when the fanout's
// packets begin to flow. A closed connection or one without a track gives false.
bool PeerConnection::hasSendCaps() const
{
    if (m_closed || !m_micSource)
        return false;
    detail::GstRef<GstPad> pad(gst_element_get_static_pad(m_micSource, "src"));
    GstCaps *caps = pad ? gst_pad_get_current_caps(pad.get()) : nullptr;
    if (!caps)
        return false;
    gst_caps_unref(caps);
    return true;
}

// Asks webrtcbin directly, so the answer can be ahead of the posted connection state. Connected
// and Completed both count: in either, a working candidate pair exists.
bool PeerConnection::iceConnected() const
{
    if (m_closed)
        return false;
    GstWebRTCICEConnectionState state;
    g_object_get(m_webrtc, "ice-connection-state", &state, nullptr);
    return state == GST_WEBRTC_ICE_CONNECTION_STATE_CONNECTED || state == GST_WEBRTC_ICE_CONNECTION_STATE_COMPLETED;
}

PeerConnection::SignalingState PeerConnection::signalingState() const
{
    if (m_closed)
        return SignalingState::Closed;
    GstWebRTCSignalingState state;
    g_object_get(m_webrtc, "signaling-state", &state, nullptr);
    switch (state) {
    case GST_WEBRTC_SIGNALING_STATE_HAVE_LOCAL_OFFER:
        return SignalingState::HaveLocalOffer;
    case GST_WEBRTC_SIGNALING_STATE_HAVE_REMOTE_OFFER:
        return SignalingState::HaveRemoteOffer;
    case GST_WEBRTC_SIGNALING_STATE_HAVE_LOCAL_PRANSWER:
        return SignalingState::HaveLocalPranswer;
    case GST_WEBRTC_SIGNALING_STATE_HAVE_REMOTE_PRANSWER:
        return SignalingState::HaveRemotePranswer;
    case GST_WEBRTC_SIGNALING_STATE_CLOSED:
        return SignalingState::Closed;
    // Covers webrtcbin's stable state and any value not listed above.
    default:
        return SignalingState::Stable;
    }
}

QList<RemoteAudioStream *> PeerConnection::remoteStreams() const
{
    QList<RemoteAudioStream *> streams;
    // A stream may have been deleted since it was listed; its entry is null then and is left out.
    for (const auto &stream : m_remoteStreams)
        if (stream)
            streams.append(stream.data());
    return streams;
}

// Ends the connection for good; further calls do nothing. First the sources of new work are cut
// off (relay, statistics, fanout), then the pipeline is freed, and last the waiting coroutines are
// failed.
void PeerConnection::close()
{
    if (m_closed)
        return;
    // Set first, so that anything called from the steps below already finds the connection closed.
    m_closed = true;
    m_relay->detach(); // nothing from GStreamer reaches this object any more
    stopStats();
    openList().removeAll(this);
    // The fanout must let go of the source while it still exists; the pipeline that owns it is
    // freed a few lines further on.
    if (m_localFanout && m_micSource)
        m_localFanout->removeTarget(m_micSource);
    m_localFanout.reset();
    m_micSource = nullptr;
    // This reference came from the pad's property or from add-transceiver and is separate from the
    // pipeline's own.
    if (m_transceiver)
        gst_object_unref(m_transceiver);
    m_transceiver = nullptr;
    m_webrtc = nullptr;
    m_pipeline.reset(); // joins every streaming thread of the connection
    m_heldCandidates.clear();
    // Set directly, without connectionStateChanged(): whoever closes the connection gets no signal
    // for it.
    m_connectionState = ConnectionState::Closed;
    // An entry is null if its completion is already gone. A resumed runPromise() finds either the
    // connection deleted or m_closed set, and throws in both cases.
    for (const auto &completion : std::as_const(m_pending))
        if (completion)
            completion->failLater(QStringLiteral("the peer connection was closed"));
    m_pending.clear();
    qCDebug(lcWebrtc).noquote() << m_name << "closed";
}

// Runs on the connection's thread with a decoder that is already attached. The pad name makes the
// stream's id unique within the connection: pad src_0 of peer-1 gives peer-1-src_0.
void PeerConnection::onRemoteTrack(const QString &padName, std::shared_ptr<detail::RemoteDecoder> decoder)
{
    // A new track is proof of remote media, so the no-media timer will find nothing to report.
    onRemotePacket();
    m_decoders.append(decoder);
    auto *stream = new RemoteAudioStream(m_name + QLatin1Char('-') + padName, decoder->fanout(), this);
    m_remoteStreams.append(stream);
    qCDebug(lcWebrtc).noquote() << m_name << "receives" << stream->id();
    Q_EMIT remoteTrack(stream);
}

// Follows webrtcbin's connection state. Notices that do not change the mapped state are dropped,
// so listeners see each change once.
void PeerConnection::onConnectionState(int state)
{
    const ConnectionState next = toConnectionState(state);
    if (next == m_connectionState)
        return;
    m_connectionState = next;
    qCDebug(lcWebrtc).noquote() << m_name << "connection"
                                << QMetaEnum::fromType<ConnectionState>().valueToKey(int(next));
    Q_EMIT connectionStateChanged(next);
    // A listener may have called close() from within the signal; neither statistics nor a timer
    // may start after that.
    if (m_closed)
        return;
    if (next == ConnectionState::Connected)
        startStats();
    // The timer is armed only if nothing has come from the peer by the time the transport is up.
    // It looks again when it fires: a report or track that arrived meanwhile cancels the failure.
    // With this as its context, the timer does not fire for a deleted connection.
    if (next == ConnectionState::Failed) {
        failMedia(MediaFailure::TransportFailed);
    } else if (next == ConnectionState::Connected && !m_remotePacket) {
        QTimer::singleShot(m_noMediaTimeout, this, [this] {
            if (!m_closed && !m_remotePacket)
                failMedia(MediaFailure::NoMedia);
        });
    }
}

void PeerConnection::onRemotePacket()
{
    m_remotePacket = true;
}

// Reports that the call carries no audio, at most once. The first reason wins: if the answer
// refused audio, a later NoMedia from the timer is ignored.
void PeerConnection::failMedia(MediaFailure reason)
{
    if (m_mediaFailure || m_closed)
        return;
    m_mediaFailure = reason;
    qCDebug(lcWebrtc).noquote() << m_name
                                << "carries no audio:" << QMetaEnum::fromType<MediaFailure>().valueToKey(int(reason));
    // Queued, so a listener that closes or deletes the connection does not do so inside the
    // function that found the failure. The connection can be closed before the call runs, hence
    // the second test.
    QMetaObject::invokeMethod(
        this,
        [this, reason] {
            if (!m_closed)
                Q_EMIT mediaFailed(reason);
        },
        Qt::QueuedConnection);
}

// Only reports the error. The connection stays as it is until its owner calls close().
void PeerConnection::onPipelineError(const QString &error)
{
    qCWarning(lcWebrtc).noquote() << m_name << "error:" << error;
    Q_EMIT failed(error);
}

} // namespace velkari::webrtc
