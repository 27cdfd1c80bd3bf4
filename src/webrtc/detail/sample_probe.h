#pragma once
// A buffer probe that hands a pad's 16-bit samples to a meter's
// addSamples(const qint16 *, size_t), on the streaming thread; the probe
// keeps the meter alive until the pad lets it go.

#include "webrtc/detail/relay.h"

#include <QtGlobal>
#include <gst/gst.h>

#include <memory>

namespace velkari::webrtc::detail {

template <typename Meter> void probeSamples(GstPad *pad, std::shared_ptr<Meter> meter)
{
    gst_pad_add_probe(
        pad, GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad *, GstPadProbeInfo *info, gpointer data) -> GstPadProbeReturn {
            GstBuffer *buffer = GST_PAD_PROBE_INFO_BUFFER(info);
            GstMapInfo map;
            if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
                SharedData<Meter>::get(data)->addSamples(reinterpret_cast<const qint16 *>(map.data),
                                                         map.size / sizeof(qint16));
                gst_buffer_unmap(buffer, &map);
            }
            return GST_PAD_PROBE_OK;
        },
        new SharedData<Meter>{std::move(meter)}, [](gpointer data) { SharedData<Meter>::destroy(data); });
}

} // namespace velkari::webrtc::detail
