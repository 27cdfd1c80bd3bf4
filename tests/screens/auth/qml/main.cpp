// Qt Quick Tests of the sign-in screen in a real window (xcb under Xvfb),
// against two in-process development servers: one that hands out codes and
// one that asks for bot-check tokens. Screenshots land in <build>/screenshots.
#include "auth_fixture.h"
#include "qml_setup.h"
#include "window_keys.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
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
        QDir().mkpath(QStringLiteral(VELKARI_SCREENSHOT_DIR));
        m_codes = std::make_unique<velkari::test::AuthFixture>();
        m_bots = std::make_unique<velkari::test::AuthFixture>(QStringLiteral("bot-token-1"));
        // A client that has not talked to its server yet (no cookie).
        m_fresh = std::make_unique<velkari::test::AuthFixture>();
        const velkari::PickedFile photo = velkari::test::pngFile();
        QFile file(m_files.filePath(photo.fileName));
        if (!file.open(QIODevice::WriteOnly) || file.write(photo.bytes) != photo.bytes.size())
            qFatal("photo not written");
        QQmlContext *context = engine->rootContext();
        context->setContextProperty(QStringLiteral("screenshotDir"), QStringLiteral(VELKARI_SCREENSHOT_DIR));
        context->setContextProperty(QStringLiteral("windowKeys"), new velkari::test::WindowKeys(engine));
        context->setContextProperty(QStringLiteral("codeController"), m_codes->controller.get());
        context->setContextProperty(QStringLiteral("botController"), m_bots->controller.get());
        context->setContextProperty(QStringLiteral("freshController"), m_fresh->controller.get());
        context->setContextProperty(QStringLiteral("photoUrl"),
                                    QUrl::fromLocalFile(m_files.filePath(QStringLiteral("yuz.png"))));
    }
    void cleanupTestCase()
    {
        m_fresh.reset();
        m_bots.reset();
        m_codes.reset();
    }

private:
    std::unique_ptr<velkari::test::AuthFixture> m_codes;
    std::unique_ptr<velkari::test::AuthFixture> m_bots;
    std::unique_ptr<velkari::test::AuthFixture> m_fresh;
    QTemporaryDir m_files;
};

QUICK_TEST_MAIN_WITH_SETUP(velkari_auth_screen, Setup)
#include "main.moc"
