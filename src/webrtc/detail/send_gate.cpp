/*
 * Holds back a pad's data until its gate opens. The probe shares ownership of the gate, so the
 * gate outlives the callbacks that read it.
 */
#include "webrtc/detail/send_gate.h"

namespace velkari::webrtc::detail {

namespace {
struct SharedGate {
    std::shared_ptr<SendGate> ptr;
};
} // namespace

void SendGate::attach(const std::shared_ptr<SendGate> &gate, GstPad *pad)
{
    // An open gate needs no probe.
    if (gate->isOpen())
        return;
    gst_pad_add_probe(
        pad, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
        [](GstPad *, GstPadProbeInfo *, gpointer data) -> GstPadProbeReturn {
            SendGate &gate = *static_cast<SharedGate *>(data)->ptr;
            // Removing the probe lets this buffer through, and later ones no longer consult the
            // gate.
            if (gate.isOpen())
                return GST_PAD_PROBE_REMOVE;
            // A buffer list counts as one drop.
            gate.m_dropped.fetch_add(1, std::memory_order_relaxed);
            return GST_PAD_PROBE_DROP;
        },
        new SharedGate{gate}, [](gpointer data) { delete static_cast<SharedGate *>(data); });
}

} // namespace velkari::webrtc::detail
