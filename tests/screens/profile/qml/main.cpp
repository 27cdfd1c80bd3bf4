// Qt Quick Tests of the profile and administration pages in a real window
// (xcb under Xvfb), each against an in-process development server with the
// demo accounts: Ayşe on her profile, the demo "Admin" and the demo
// "SuperAdmin" on the admin page. Screenshots land in <build>/screenshots.
#include "auth_fixture.h"
#include "picture_loader.h"
#include "qml_setup.h"
#include "window_keys.h"
#include "test_audio_devices.h"

#include <QDir>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTest>
#include <QWindow>
#include <QtQuickTest>

class Setup : public QObject {
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        velkari::setUpQmlEngine(*engine);
        // The device boxes list a microphone and a speaker of the test's own.
        fixture::registerTestDevices();
        QDir().mkpath(QStringLiteral(VELKARI_SCREENSHOT_DIR));
        using velkari::test::AuthFixture;
        const AuthFixture::Options demo{{}, true, false};
        m_ayse = std::make_unique<AuthFixture>(demo);
        m_admin = std::make_unique<AuthFixture>(demo);
        m_super = std::make_unique<AuthFixture>(demo);
        if (!m_ayse->signIn(QStringLiteral("ayse@velkari.test"), AuthFixture::demoPassword)
            || !m_admin->signIn(QStringLiteral("admin@velkari.test"), AuthFixture::demoPassword)
            || !m_super->signIn(QStringLiteral("superadmin@velkari.test"), AuthFixture::demoPassword))
            qFatal("a demo account could not sign in");
        // Photos are served to signed-in users only: Ayşe's profile shows hers.
        velkari::PictureLoader::shared().setApi(m_ayse->api.get());
        QQmlContext *context = engine->rootContext();
        context->setContextProperty(QStringLiteral("screenshotDir"), QStringLiteral(VELKARI_SCREENSHOT_DIR));
        context->setContextProperty(QStringLiteral("windowKeys"), new velkari::test::WindowKeys(engine));
        context->setContextProperty(QStringLiteral("ayseController"), m_ayse->controller.get());
        context->setContextProperty(QStringLiteral("adminController"), m_admin->controller.get());
        context->setContextProperty(QStringLiteral("superController"), m_super->controller.get());
    }
    void cleanupTestCase()
    {
        velkari::PictureLoader::shared().setApi(nullptr);
        m_super.reset();
        m_admin.reset();
        m_ayse.reset();
    }

private:
    std::unique_ptr<velkari::test::AuthFixture> m_ayse;
    std::unique_ptr<velkari::test::AuthFixture> m_admin;
    std::unique_ptr<velkari::test::AuthFixture> m_super;
};

QUICK_TEST_MAIN_WITH_SETUP(velkari_profile_admin_views, Setup)
#include "main.moc"
