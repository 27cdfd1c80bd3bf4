// The session's change notification: after a turn of the event loop, each
// property that differs from what was last published notifies on its own
// signal, once, and `changed` follows; a change undone in the same turn
// publishes no property signal.
#include "task_runner.h"
#include "voice/voice_call_service.h"

#include <QMetaMethod>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <memory>

using namespace velkari;

// Checks a session's signals by counting them with spies, found through the meta-object so that a
// new property is covered without editing the tests. One case checks the declarations themselves,
// a table of changes runs through a shared body, and the last case disposes a session with a
// change still pending. Each case builds its own session, so no state passes between them.
class VoiceNotifyTest : public QObject {
    Q_OBJECT

    // Every NOTIFY signal of the session's properties, by property name.
    static std::map<QString, std::unique_ptr<QSignalSpy>> spyAll(VoiceCallSession &session)
    {
        std::map<QString, std::unique_ptr<QSignalSpy>> spies;
        const QMetaObject *meta = session.metaObject();
        // Starting at propertyOffset leaves out inherited properties such as QObject's objectName.
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            // A property skipped here has no spy, so the counting cases would miss it;
            // everyPropertyHasASignalOfItsOwn fails for it instead.
            if (!property.hasNotifySignal())
                continue;
            spies.emplace(QString::fromLatin1(property.name()),
                          std::make_unique<QSignalSpy>(&session, property.notifySignal()));
        }
        return spies;
    }

private slots:
    void everyPropertyHasASignalOfItsOwn()
    {
        VoiceCallSession session(nullptr);
        const QMetaObject *meta = session.metaObject();
        QSet<QByteArray> notifiers;
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            QVERIFY2(property.hasNotifySignal(), property.name());
            notifiers.insert(property.notifySignal().name());
        }
        // The set merges equal names, so two properties sharing one signal make it smaller than
        // the property count: five properties on four signals give 4, not 5.
        QCOMPARE(notifiers.size(), meta->propertyCount() - meta->propertyOffset());
        QVERIFY(!notifiers.contains("changed"));
    }

    void onlyWhatDiffersNotifies_data()
    {
        QTest::addColumn<std::function<void(VoiceCallSession &)>>("change");
        QTest::addColumn<QStringList>("notified");
        // The lambda is wrapped explicitly because the row's value must have exactly the column's
        // type.
        QTest::newRow("mute") << std::function<void(VoiceCallSession &)>([](VoiceCallSession &s) {
            // The task is not awaited: a QCoro task starts at the call, so whatever toggleMute
            // does before its first suspension happens in this turn.
            QCoro::Task<void> mute = s.toggleMute();
            Q_UNUSED(mute);
        }) << QStringList{"muted"};
        QTest::newRow("push to talk") << std::function<void(VoiceCallSession &)>([](VoiceCallSession &s) {
            s.setPushToTalk(true);
        }) << QStringList{"pushToTalk"};
        QTest::newRow("key held") << std::function<void(VoiceCallSession &)>([](VoiceCallSession &s) {
            s.setTalking(true);
        }) << QStringList{"talking"};
        QTest::newRow("push to talk and key in one turn")
            << std::function<void(VoiceCallSession &)>([](VoiceCallSession &s) {
                   s.setPushToTalk(true);
                   s.setTalking(true);
               })
            << QStringList{"pushToTalk", "talking"};
        // The empty list means zero on each property spy, yet the shared body still expects one
        // `changed`.
        QTest::newRow("muted and unmuted in one turn")
            << std::function<void(VoiceCallSession &)>([](VoiceCallSession &s) {
                   QCoro::Task<void> mute = s.toggleMute();
                   QCoro::Task<void> unmute = s.toggleMute();
                   Q_UNUSED(mute);
                   Q_UNUSED(unmute);
               })
            << QStringList{};
    }

    void onlyWhatDiffersNotifies()
    {
        QFETCH(std::function<void(VoiceCallSession &)>, change);
        QFETCH(QStringList, notified);
        VoiceCallSession session(nullptr);
        auto spies = spyAll(session);
        QSignalSpy changed(&session, &VoiceCallSession::changed);
        change(session);
        for (const auto &entry : spies)
            QCOMPARE(entry.second->size(), 0); // nothing within the turn
        // Waiting here runs the event loop. The property counts below are read without waiting, so
        // those signals must have arrived by the time `changed` does.
        QTRY_COMPARE(changed.size(), 1);
        for (const auto &entry : spies)
            QVERIFY2(entry.second->size() == (notified.contains(entry.first) ? 1 : 0), qPrintable(entry.first));
        // The next turn publishes nothing new.
        session.setPushToTalk(session.pushToTalk());
        // Gives a wrongly scheduled second publication the chance to run, which would raise the
        // count to 2.
        QCoreApplication::processEvents();
        QCOMPARE(changed.size(), 1);
    }

    void aDisposedSessionNotifiesNoMore()
    {
        VoiceCallSession session(nullptr);
        auto spies = spyAll(session);
        QSignalSpy changed(&session, &VoiceCallSession::changed);
        QCoro::Task<void> mute = session.toggleMute();
        Q_UNUSED(mute);
        // Disposing comes before control returns to the event loop, so the mute has not been
        // published yet.
        session.dispose();
        QCoreApplication::processEvents();
        // A retrying compare would prove nothing here, since a count of zero passes at once; the
        // events are processed first instead.
        QCOMPARE(changed.size(), 0);
        for (const auto &entry : spies)
            QCOMPARE(entry.second->size(), 0);
    }
};

QTEST_GUILESS_MAIN(VoiceNotifyTest)
#include "test_voice_notify.moc"
