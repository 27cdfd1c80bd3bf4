// The user's voice choices in real pipelines with test tones: voice
// processing on and off, chosen devices (from a device provider of the
// test's own: this machine has no sound device), remembered devices that are
// gone, and the device lists.
#include "../realtime/log_capture.h"
#include "test_audio_devices.h"
#include "webrtc/audio_devices.h"
#include "webrtc_fixture.h"

using namespace fixture;

class WebrtcDevicesTest : public QObject {
    Q_OBJECT

    ResourceCount baseline_;

private Q_SLOTS:
    void initTestCase()
    {
        registerTestDevices();
        // Without a sound server, PulseAudio's provider keeps a few file
        // descriptors of every listing; a call must cost none, so it opens
        // its device from this listing.
        listAudioDevices(AudioDeviceKind::Microphone);
        listAudioDevices(AudioDeviceKind::Speaker);
        baseline_ = warmUp();
    }

    void voiceProcessingSwitch_data()
    {
        QTest::addColumn<bool>("on");
        QTest::newRow("on: today's pipeline") << true;
        QTest::newRow("off: no processor, no echo probe") << false;
    }

    void voiceProcessingSwitch()
    {
        QFETCH(bool, on);
        QVERIFY(voiceProcessingAvailable()); // this machine has webrtcdsp
        {
            AudioConfig config = AudioConfig::testTone(440);
            config.voiceProcessing = on;
            // A call asks for processing exactly when the switch is on.
            Participant a(QStringLiteral("a"), config, on ? MediaConstraints::processed() : MediaConstraints::plain());
            Participant b(QStringLiteral("b"), 880);
            QCOMPARE(a.mic->isProcessed(), on);
            QCOMPARE(a.mic->elementFactories().contains(QStringLiteral("webrtcdsp")), on);
            if (!on) {
                bool refused = false;
                try {
                    velkari::test::runTask(a.devices->getUserMedia(MediaConstraints::processed()), 10s);
                } catch (const EngineError &) {
                    refused = true;
                }
                QVERIFY2(refused, "processing was set up although it is off");
            }
            connectPair(a, b);
            AudioRenderer *atA = a.rendererFor("b");
            AudioRenderer *atB = b.rendererFor("a");
            QTRY_VERIFY2_WITH_TIMEOUT(hears(atA, 880) && hears(atB, 440),
                                      qPrintable(describe(atA) + " / " + describe(atB)), 20000);
            const QStringList playback = a.devices->playbackElementFactories();
            QVERIFY2(playback.contains(QStringLiteral("audiomixer")), qPrintable(playback.join(' ')));
            QCOMPARE(playback.contains(QStringLiteral("webrtcechoprobe")), on);
        }
        VERIFY_RELEASED(baseline_);
    }

    void goneDevicesFallBackToTheDefault()
    {
        velkari::test::LogCapture log;
        {
            // The tone stands in for the default microphone; the system sink
            // is the default speaker (a fake one on a machine without sound).
            AudioConfig config = AudioConfig::testTone(440, AudioConfig::Sink::System);
            config.inputDevice = QStringLiteral("pulse/velkari-unplugged-microphone");
            config.outputDevice = QStringLiteral("pulse/velkari-unplugged-speaker");
            Participant a(QStringLiteral("a"), config, MediaConstraints::processed());
            Participant b(QStringLiteral("b"), 880);
            QVERIFY(!a.mic->isStopped());
            connectPair(a, b);
            AudioRenderer *atA = a.rendererFor("b");
            AudioRenderer *atB = b.rendererFor("a");
            QTRY_VERIFY2_WITH_TIMEOUT(hears(atA, 880) && hears(atB, 440),
                                      qPrintable(describe(atA) + " / " + describe(atB)), 20000);
            QCOMPARE(log.count(QStringLiteral("microphone pulse/velkari-unplugged-microphone is not present")), 1);
            QCOMPARE(log.count(QStringLiteral("speaker pulse/velkari-unplugged-speaker is not present")), 1);
        }
        VERIFY_RELEASED(baseline_);
    }

    void chosenDevicesAreOpened()
    {
        {
            AudioConfig config; // the system's devices, as the application has them
            config.inputDevice = QString::fromLatin1(kTestMicrophoneId);
            config.outputDevice = QString::fromLatin1(kTestSpeakerId);
            Participant a(QStringLiteral("a"), config, MediaConstraints::processed());
            Participant b(QStringLiteral("b"), 880);
            connectPair(a, b);
            AudioRenderer *atA = a.rendererFor("b");
            AudioRenderer *atB = b.rendererFor("a");
            // The other side hears the chosen microphone's tone.
            QTRY_VERIFY2_WITH_TIMEOUT(hears(atA, 880) && hears(atB, kDeviceToneHz),
                                      qPrintable(describe(atA) + " / " + describe(atB)), 20000);
            QVERIFY(!a.mic->elementFactories().contains(QStringLiteral("autoaudiosrc")));
            const QStringList playback = a.devices->playbackElementFactories();
            QVERIFY2(playback.contains(QStringLiteral("fakesink"))
                         && !playback.contains(QStringLiteral("autoaudiosink")),
                     qPrintable(playback.join(' ')));
        }
        VERIFY_RELEASED(baseline_);
    }

    void deviceListsAreUsable()
    {
        QVERIFY(listAudioDevices(AudioDeviceKind::Microphone)
                    .contains(AudioDevice{QString::fromLatin1(kTestMicrophoneId), QStringLiteral("Test Mikrofonu")}));
        QVERIFY(listAudioDevices(AudioDeviceKind::Speaker)
                    .contains(AudioDevice{QString::fromLatin1(kTestSpeakerId), QStringLiteral("Test Hoparlörü")}));
        QVERIFY(!listAudioDevices(AudioDeviceKind::Speaker)
                     .contains(AudioDevice{QString::fromLatin1(kTestMicrophoneId), QStringLiteral("Test Mikrofonu")}));
        // Whatever the machine has: named entries with distinct identifiers,
        // the same on a second look.
        for (const AudioDeviceKind kind : {AudioDeviceKind::Microphone, AudioDeviceKind::Speaker}) {
            const QList<AudioDevice> devices = listAudioDevices(kind);
            QSet<QString> ids;
            for (const AudioDevice &device : devices) {
                QVERIFY(!device.id.isEmpty());
                QVERIFY(!device.name.isEmpty());
                ids.insert(device.id);
            }
            QCOMPARE(ids.size(), devices.size());
            QCOMPARE(listAudioDevices(kind), devices);
        }
    }
};

QTEST_GUILESS_MAIN(WebrtcDevicesTest)
#include "test_webrtc_devices.moc"
