// Qt Quick Tests of the shared elements and the home frame, run in a real
// window (xcb under Xvfb) with the Material style and the bundled fonts.
#include "qml_setup.h"
#include "test_operations.h"
#include "window_keys.h"

#include <QDir>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest>

class Setup : public QObject {
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        velkari::setUpQmlEngine(*engine);
        QDir().mkpath(QStringLiteral(VELKARI_SCREENSHOT_DIR));
        engine->rootContext()->setContextProperty(QStringLiteral("screenshotDir"),
                                                  QStringLiteral(VELKARI_SCREENSHOT_DIR));
        engine->rootContext()->setContextProperty(QStringLiteral("testOperations"), new TestOperations(engine));
        engine->rootContext()->setContextProperty(QStringLiteral("windowKeys"), new velkari::test::WindowKeys(engine));
    }
};

QUICK_TEST_MAIN_WITH_SETUP(velkari_qml, Setup)
#include "main.moc"
