// Qt Quick Tests of the home pages in a real window (xcb under Xvfb), against
// two signed-in controllers: a demo account with an invitation, a contact and
// a group, and a new account with nothing yet. Screenshots land in
// <build>/screenshots.
#include "controller_fixture.h"
#include "qml_setup.h"
#include "window_keys.h"

#include <QDir>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest>

using namespace velkari;
using namespace velkari::test;

// The demo client's hub connection and what it asked the server.
class Hub : public QObject {
    Q_OBJECT
public:
    Hub(ControllerFixture *fixture, QObject *parent)
        : QObject(parent)
        , m_fixture(fixture)
    {
    }
    Q_INVOKABLE void drop() { runTask(m_fixture->realtime->stop(), std::chrono::seconds(10)); }
    Q_INVOKABLE void restore() { runTask(m_fixture->realtime->start(), std::chrono::seconds(10)); }
    Q_INVOKABLE int requests(const QString &prefix) const { return m_fixture->proxy->count(prefix); }

private:
    ControllerFixture *m_fixture;
};

class Setup : public QObject {
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        setUpQmlEngine(*engine);
        QDir().mkpath(QStringLiteral(VELKARI_SCREENSHOT_DIR));

        // Zeynep: the demo invitation and Ayşe as a contact; here also a
        // group of her own and two unread messages from Ayşe.
        m_demo = std::make_unique<ControllerFixture>(true);
        const Account zeynep = m_demo->demoAccount(QStringLiteral("zeynep"));
        const Account ayse = m_demo->demoAccount(QStringLiteral("ayse"));
        {
            auto own = m_demo->otherClient(zeynep);
            run(own->createGroup(QStringLiteral("Tasarım Ekibi")));
            auto other = m_demo->otherClient(ayse);
            const AppUser me = run(own->me());
            run(other->sendMessage(std::nullopt, QStringLiteral("Sunum hazır mı?"), std::nullopt, me.velkariCode()));
            run(other->sendMessage(std::nullopt, QStringLiteral("Akşam konuşalım."), std::nullopt, me.velkariCode()));
        }
        m_demo->startSignedIn(zeynep);

        m_empty = std::make_unique<ControllerFixture>();
        m_empty->startSignedIn(m_empty->createUser(QStringLiteral("Deniz")));

        QQmlContext *context = engine->rootContext();
        context->setContextProperty(QStringLiteral("screenshotDir"), QStringLiteral(VELKARI_SCREENSHOT_DIR));
        context->setContextProperty(QStringLiteral("windowKeys"), new WindowKeys(engine));
        context->setContextProperty(QStringLiteral("demoController"), m_demo->controller.get());
        context->setContextProperty(QStringLiteral("emptyController"), m_empty->controller.get());
        context->setContextProperty(QStringLiteral("demoHub"), new Hub(m_demo.get(), engine));
    }
    void cleanupTestCase()
    {
        for (auto *fixture : {m_demo.get(), m_empty.get()})
            if (fixture && fixture->realtime)
                runTask(fixture->realtime->stop(), std::chrono::seconds(10));
        m_empty.reset();
        m_demo.reset();
    }

private:
    std::unique_ptr<ControllerFixture> m_demo;
    std::unique_ptr<ControllerFixture> m_empty;
};

QUICK_TEST_MAIN_WITH_SETUP(velkari_home_pages, Setup)
#include "main.moc"
