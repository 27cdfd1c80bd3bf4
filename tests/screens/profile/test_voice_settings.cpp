// The voice part of the "Ayarlar" section without a window: the device
// choices with the default first, a remembered device that is gone, and the
// key names the push-to-talk button shows.
#include "voice_settings_state.h"

#include <QSignalSpy>
#include <QTest>

using namespace velkari;

namespace {
QVariantMap choice(const QString &id, const QString &name)
{
    return {{QStringLiteral("id"), id}, {QStringLiteral("name"), name}};
}

QVariantList expected(const QList<webrtc::AudioDevice> &devices)
{
    QVariantList out{choice(QString(), QStringLiteral("Sistem varsayılanı"))};
    for (const webrtc::AudioDevice &device : devices)
        out.append(choice(device.id, device.name));
    return out;
}
} // namespace

class TestVoiceSettings : public QObject {
    Q_OBJECT

private slots:
    void listsTheDefaultFirstThenTheSystemsDevices()
    {
        UserPreferences preferences;
        VoiceSettingsState state;
        state.setPreferences(&preferences);
        // Before the first listing there is the default alone.
        QCOMPARE(state.inputs(), expected({}));
        QCOMPARE(state.outputs(), expected({}));

        // A state that goes while its devices are being listed hears nothing of it.
        auto gone = std::make_unique<VoiceSettingsState>();
        gone->refresh();
        gone.reset();

        QSignalSpy inputs(&state, &VoiceSettingsState::inputsChanged);
        state.refresh();
        QVERIFY(state.listing()); // the page goes on meanwhile
        QTRY_VERIFY_WITH_TIMEOUT(!state.listing(), 10000);
        QCOMPARE(inputs.size(), 1);
        // On this machine: no device, so the default alone.
        QCOMPARE(state.inputs(), expected(webrtc::listAudioDevices(webrtc::AudioDeviceKind::Microphone)));
        QCOMPARE(state.outputs(), expected(webrtc::listAudioDevices(webrtc::AudioDeviceKind::Speaker)));
        QCOMPARE(state.voiceProcessingAvailable(), webrtc::voiceProcessingAvailable());
    }

    void rememberedDeviceThatIsGoneStaysChoosable()
    {
        UserPreferences preferences;
        VoiceSettingsState state;
        state.setPreferences(&preferences);
        QSignalSpy outputs(&state, &VoiceSettingsState::outputsChanged);
        preferences.setOutputDevice(QStringLiteral("pulse/velkari-unplugged-speaker"));
        QCOMPARE(outputs.size(), 1);
        QVariantList list = state.outputs();
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.last().toMap(),
                 choice(QStringLiteral("pulse/velkari-unplugged-speaker"), QStringLiteral("Bağlı olmayan aygıt")));
        QCOMPARE(state.inputs().size(), 1);
        preferences.setOutputDevice(QString());
        QCOMPARE(state.outputs(), expected({}));
        // Without preferences (no signed-in user) nothing is remembered.
        state.setPreferences(nullptr);
        QCOMPARE(state.inputs(), expected({}));
    }

    void keyNames_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("name");
        QTest::newRow("F8") << int(Qt::Key_F8) << QStringLiteral("F8");
        QTest::newRow("letter") << int(Qt::Key_V) << QStringLiteral("V");
        QTest::newRow("none") << 0 << QStringLiteral("?");
        QTest::newRow("unknown") << int(Qt::Key_unknown) << QStringLiteral("?");
    }

    void keyNames()
    {
        QFETCH(int, key);
        QFETCH(QString, name);
        QCOMPARE(VoiceSettingsState().keyName(key), name);
    }
};

QTEST_MAIN(TestVoiceSettings)
#include "test_voice_settings.moc"
