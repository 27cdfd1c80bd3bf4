#include "webrtc/audio_devices.h"

#include "webrtc/detail/device_element.h"
#include "webrtc/detail/gst_util.h"
#include "webrtc/webrtc_log.h"

#include <mutex>
#include <optional>
#include <utility>

namespace velkari::webrtc {

namespace {
const char *deviceClass(AudioDeviceKind kind)
{
    return kind == AudioDeviceKind::Microphone ? "Audio/Source" : "Audio/Sink";
}

QString structureText(const GstStructure *properties, const char *field)
{
    const gchar *value = properties ? gst_structure_get_string(properties, field) : nullptr;
    return value ? QString::fromUtf8(value) : QString();
}

// The sound server's own name of the device: it survives restarts and
// replugging, unlike the display name or the order of the list.
QString stableId(GstDevice *device)
{
    GstStructure *properties = gst_device_get_properties(device);
    QString api = structureText(properties, "device.api");
    QString key;
    for (const char *field : {"node.name", "device.strid", "device.id", "device.name", "udev.id", "device.path"}) {
        key = structureText(properties, field);
        if (!key.isEmpty())
            break;
    }
    if (properties)
        gst_structure_free(properties);
    if (key.isEmpty() && g_object_class_find_property(G_OBJECT_GET_CLASS(device), "internal-name")) {
        gchar *internal = nullptr; // PulseAudio's source or sink name
        g_object_get(device, "internal-name", &internal, nullptr);
        key = QString::fromUtf8(internal);
        g_free(internal);
    }
    if (key.isEmpty()) {
        gchar *display = gst_device_get_display_name(device);
        key = QString::fromUtf8(display);
        g_free(display);
    }
    if (api.isEmpty()) {
        // The provider tells the API apart when the device does not.
        GstObject *parent = gst_object_get_parent(GST_OBJECT(device));
        if (parent) {
            api = QString::fromUtf8(GST_OBJECT_NAME(parent));
            gst_object_unref(parent);
        }
    }
    return api.isEmpty() ? key : api + QLatin1Char('/') + key;
}

struct DeviceList {
    GList *devices = nullptr;
    DeviceList() = default;
    explicit DeviceList(GList *list)
        : devices(list)
    {
    }
    DeviceList(const DeviceList &other)
        : devices(g_list_copy_deep(
            other.devices, [](gconstpointer d, gpointer) { return gst_object_ref(gpointer(d)); }, nullptr))
    {
    }
    DeviceList &operator=(DeviceList other)
    {
        std::swap(devices, other.devices);
        return *this;
    }
    ~DeviceList() { g_list_free_full(devices, gst_object_unref); }
};

// Asks every provider of the class at once, without starting the monitor.
DeviceList probe(AudioDeviceKind kind)
{
    detail::ensureGstreamer();
    GstDeviceMonitor *monitor = gst_device_monitor_new();
    gst_device_monitor_add_filter(monitor, deviceClass(kind), nullptr);
    DeviceList list(gst_device_monitor_get_devices(monitor));
    gst_object_unref(monitor);
    return list;
}

// The last probe of each kind. PulseAudio's provider leaves a few file
// descriptors behind with every probe when no sound server answers, so a call
// opens its device from here and probes only when nothing was probed yet;
// the settings section's listing refreshes it.
struct DeviceCache {
    std::mutex mutex;
    std::optional<DeviceList> lists[2];

    static DeviceCache &instance()
    {
        static DeviceCache cache;
        return cache;
    }
    void store(AudioDeviceKind kind, const DeviceList &list)
    {
        std::lock_guard lock(mutex);
        lists[int(kind)] = list;
    }
    DeviceList get(AudioDeviceKind kind)
    {
        {
            std::lock_guard lock(mutex);
            if (lists[int(kind)])
                return *lists[int(kind)];
        }
        DeviceList list = probe(kind);
        store(kind, list);
        return list;
    }
};
} // namespace

QList<AudioDevice> listAudioDevices(AudioDeviceKind kind)
{
    const DeviceList list = probe(kind);
    DeviceCache::instance().store(kind, list);
    QList<AudioDevice> out;
    for (GList *item = list.devices; item; item = item->next) {
        GstDevice *device = GST_DEVICE(item->data);
        gchar *display = gst_device_get_display_name(device);
        AudioDevice entry{stableId(device), QString::fromUtf8(display)};
        g_free(display);
        // Two providers may offer the same device (PulseAudio over PipeWire).
        if (!entry.id.isEmpty() && !out.contains(entry))
            out.append(entry);
    }
    return out;
}

bool voiceProcessingAvailable()
{
    detail::ensureGstreamer();
    for (const char *factory : {"webrtcdsp", "webrtcechoprobe"}) {
        GstElementFactory *found = gst_element_factory_find(factory);
        if (!found)
            return false;
        gst_object_unref(found);
    }
    return true;
}

namespace detail {

GstElement *chosenDeviceElement(AudioDeviceKind kind, const QString &id)
{
    if (id.isEmpty())
        return nullptr;
    const DeviceList list = DeviceCache::instance().get(kind);
    for (GList *item = list.devices; item; item = item->next) {
        GstDevice *device = GST_DEVICE(item->data);
        if (stableId(device) == id)
            return gst_device_create_element(device, nullptr);
    }
    qCDebug(lcWebrtc).noquote() << (kind == AudioDeviceKind::Microphone ? "microphone" : "speaker") << id
                                << "is not present; the default device is used";
    return nullptr;
}

GstElement *makeSystemSink(const QString &deviceId)
{
    if (GstElement *chosen = chosenDeviceElement(AudioDeviceKind::Speaker, deviceId))
        return chosen;
    // Falls back to a fake sink by itself when the machine has no output device.
    return makeElement("autoaudiosink");
}

void discardElement(GstElement *element)
{
    if (element)
        gst_object_unref(gst_object_ref_sink(element));
}

} // namespace detail
} // namespace velkari::webrtc
