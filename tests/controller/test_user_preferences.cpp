// The user's preferences: the standard behaviour by default, every change kept
// in the store, and a store edited by hand never breaks a value.
#include <QSignalSpy>
#include <QTest>

#include "api/key_value_store.h"
#include "controller/user_preferences.h"

using namespace velkari;

// Each test works on a MemoryKeyValueStore, so nothing touches the user's real settings. A
// UserPreferences object reads its values when it is given a store and writes each change to it;
// the tests check one direction at a time.
class TestUserPreferences : public QObject {
    Q_OBJECT
private slots:
    void defaultsKeepTheStandardBehaviour()
    {
        UserPreferences prefs;
        prefs.useStore(std::make_shared<MemoryKeyValueStore>());
        QCOMPARE(prefs.desktopNotifications(), false);
        QCOMPARE(prefs.closeToTray(), false);
        QCOMPARE(prefs.enterToSend(), false);
        QCOMPARE(prefs.keepDrafts(), true); // typed text is never lost by default
        QCOMPARE(prefs.pushToTalk(), false);
        // The cast is needed because QCOMPARE wants both sides to have the same type and the
        // preference is a plain int.
        QCOMPARE(prefs.pushToTalkKey(), int(Qt::Key_F8));
        QCOMPARE(prefs.voiceProcessing(), true);
        QCOMPARE(prefs.inputDevice(), QString());
        QCOMPARE(prefs.outputDevice(), QString());
        QCOMPARE(prefs.listPaneWidth(), 0);
    }

    // The inner scope ends the first object before the second is made, so the shared store is the
    // only way a value can get across.
    void changesSurviveARestart()
    {
        auto store = std::make_shared<MemoryKeyValueStore>();
        {
            UserPreferences prefs;
            prefs.useStore(store);
            prefs.setDesktopNotifications(true);
            prefs.setEnterToSend(true);
            prefs.setVoiceProcessing(false);
            prefs.setPushToTalkKey(Qt::Key_Control);
            prefs.setInputDevice(QStringLiteral("mic-2"));
            prefs.setKeepDrafts(false);
            prefs.setListPaneWidth(452);
        }
        UserPreferences again;
        // The spies must be attached before useStore, since loading is what emits the signals.
        QSignalSpy notifications(&again, &UserPreferences::desktopNotificationsChanged);
        QSignalSpy tray(&again, &UserPreferences::closeToTrayChanged);
        again.useStore(store);
        QCOMPARE(again.desktopNotifications(), true);
        QCOMPARE(again.enterToSend(), true);
        QCOMPARE(again.voiceProcessing(), false);
        QCOMPARE(again.pushToTalkKey(), int(Qt::Key_Control));
        QCOMPARE(again.inputDevice(), QStringLiteral("mic-2"));
        QCOMPARE(again.listPaneWidth(), 452);
        QCOMPARE(again.keepDrafts(), false); // turned off stays off
        QCOMPARE(again.closeToTray(), false);
        QCOMPARE(notifications.count(), 1); // the loaded value is announced
        QCOMPARE(tray.count(), 0); // an unchanged one is not
    }

    // Each entry is put in by hand under the key the preferences use. The key -4 reads as a number
    // but is no usable key, so F8 stays; "wide" is no number, so the width stays 0.
    void readingDoesNotWriteAndJunkKeepsTheDefault()
    {
        auto store = std::make_shared<MemoryKeyValueStore>();
        store->set(QStringLiteral("preferences/desktopNotifications"), QStringLiteral("yes"));
        store->set(QStringLiteral("preferences/voiceProcessing"), QStringLiteral("1"));
        store->set(QStringLiteral("preferences/pushToTalkKey"), QStringLiteral("-4"));
        store->set(QStringLiteral("preferences/listPaneWidth"), QStringLiteral("wide"));
        UserPreferences prefs;
        prefs.useStore(store);
        QCOMPARE(prefs.desktopNotifications(), false);
        QCOMPARE(prefs.voiceProcessing(), true);
        QCOMPARE(prefs.pushToTalkKey(), int(Qt::Key_F8));
        QCOMPARE(prefs.listPaneWidth(), 0);
        // Four entries went in and four must remain: falling back to a default changes the value
        // in memory and leaves the stored text alone.
        QCOMPARE(store->entries().size(), 4); // nothing written back or added
        QCOMPARE(store->get(QStringLiteral("preferences/desktopNotifications")), QStringLiteral("yes"));
    }
};

// No display is needed, as the preferences are plain values and signals.
QTEST_GUILESS_MAIN(TestUserPreferences)
#include "test_user_preferences.moc"
