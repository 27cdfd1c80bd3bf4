/*
 * Builds, inside the test process, a GStreamer device provider that offers one microphone and one
 * speaker. Registration runs from gst_init through a static plugin's init function to the provider
 * type, whose class init installs the probe. The probe creates two devices of a second type, and
 * that type's class init installs the function that later turns a device into an element. The
 * device class string given in the probe is what decides there between a tone source and a
 * fakesink.
 */
#include "test_audio_devices.h"

namespace {

struct TestDevice {
    GstDevice parent;
};
struct TestDeviceClass {
    GstDeviceClass parent_class;
};
struct TestProvider {
    GstDeviceProvider parent;
};
struct TestProviderClass {
    GstDeviceProviderClass parent_class;
};

GType testDeviceType();

GstElement *createElement(GstDevice *device, const gchar *name)
{
    // The getter returns a newly allocated string, so it is freed as soon as it has been compared.
    gchar *deviceClass = gst_device_get_device_class(device);
    const bool microphone = g_str_equal(deviceClass, "Audio/Source");
    g_free(deviceClass);
    if (microphone) {
        GstElement *tone = gst_element_factory_make("audiotestsrc", name);
        // A live source paces its buffers by the clock, as a sound card would, instead of making
        // them as fast as they are pulled.
        g_object_set(tone, "is-live", TRUE, "freq", fixture::kDeviceToneHz, "volume", 0.3, "samplesperbuffer", 480,
                     nullptr);
        return tone;
    }
    GstElement *sink = gst_element_factory_make("fakesink", name);
    // With sync the sink consumes at clock speed; without async it reaches PAUSED before any
    // buffer has arrived, so a speaker with nothing to play yet does not hold up its pipeline.
    g_object_set(sink, "sync", TRUE, "async", FALSE, nullptr);
    return sink;
}

GstDevice *newDevice(const char *deviceClass, const char *node, const char *name)
{
    // The two fields are the halves of the ids in the header: "velkari-test" and "test-microphone"
    // give "velkari-test/test-microphone". Change them together.
    GstStructure *properties = gst_structure_new("velkari-test-device", "device.api", G_TYPE_STRING, "velkari-test",
                                                 "node.name", G_TYPE_STRING, node, nullptr);
    GstCaps *caps = gst_caps_new_empty_simple("audio/x-raw");
    auto *device = GST_DEVICE(g_object_new(testDeviceType(), "display-name", name, "device-class", deviceClass, "caps",
                                           caps, "properties", properties, nullptr));
    gst_caps_unref(caps);
    gst_structure_free(properties);
    // A new GstDevice starts with a floating reference; sinking it gives the caller one it owns.
    return GST_DEVICE(gst_object_ref_sink(device));
}

GList *probe(GstDeviceProvider *)
{
    GList *devices = nullptr;
    devices = g_list_append(devices, newDevice("Audio/Source", "test-microphone", "Test Mikrofonu"));
    devices = g_list_append(devices, newDevice("Audio/Sink", "test-speaker", "Test Hoparlörü"));
    return devices;
}

void testDeviceClassInit(gpointer klass, gpointer)
{
    GST_DEVICE_CLASS(klass)->create_element = &createElement;
}

void testProviderClassInit(gpointer klass, gpointer)
{
    auto *provider = GST_DEVICE_PROVIDER_CLASS(klass);
    provider->probe = &probe;
    gst_device_provider_class_set_static_metadata(provider, "Velkari test devices", "Source/Sink/Audio",
                                                  "A microphone and a speaker for tests", "Velkari");
}

GType testDeviceType()
{
    static GType type = g_type_register_static_simple(GST_TYPE_DEVICE, "VelkariTestDevice", sizeof(TestDeviceClass),
                                                      &testDeviceClassInit, sizeof(TestDevice), nullptr, GTypeFlags(0));
    return type;
}

GType testProviderType()
{
    static GType type
        = g_type_register_static_simple(GST_TYPE_DEVICE_PROVIDER, "VelkariTestProvider", sizeof(TestProviderClass),
                                        &testProviderClassInit, sizeof(TestProvider), nullptr, GTypeFlags(0));
    return type;
}

gboolean pluginInit(GstPlugin *plugin)
{
    return gst_device_provider_register(plugin, "velkaritestdeviceprovider", GST_RANK_PRIMARY, testProviderType());
}

} // namespace

namespace fixture {

void registerTestDevices()
{
    gst_init(nullptr, nullptr);
    // The static makes later calls skip the registration.
    static const bool registered = gst_plugin_register_static(
        GST_VERSION_MAJOR, GST_VERSION_MINOR, "velkaritestdevices", "Test devices for Velkari", &pluginInit, "1.0",
        "LGPL", "velkari", "velkari", "https://velkari.test/");
    (void)registered;
}

} // namespace fixture
