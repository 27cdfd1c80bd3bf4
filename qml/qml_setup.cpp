/*
 * Registers the font files compiled into the binary, sets the application font and prepares a QML
 * engine for the bundled modules. The way in is setUpQmlEngine: it runs loadBundledFonts, whose
 * work happens once per process, then sets up the Enter handling, then adds the import path. Only
 * the import path belongs to the engine passed in; the fonts and the Enter handling are shared by
 * the whole process.
 */
#include "qml_setup.h"

#include "enter_activates.h"

#include <QDebug>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QResource>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(VelkariPlugin)
Q_IMPORT_QML_PLUGIN(VelkariScreensPlugin)

namespace velkari {

namespace {

// The font file as it lies in the binary. Loading by path would read it into
// the heap once when registered and again when first drawn.
QByteArray fontData(const QString &path)
{
    const QResource resource(path);
    if (!resource.isValid())
        return {};
    if (resource.compressionAlgorithm() != QResource::NoCompression)
        return resource.uncompressedData();
    // Wraps the bytes without copying them, so they must stay in memory as long as the font is in
    // use.
    return QByteArray::fromRawData(reinterpret_cast<const char *>(resource.data()), resource.size());
}

} // namespace

bool loadBundledFonts()
{
    // A failed load is remembered too: later calls return the same false and do not try again.
    static const bool loaded = [] {
        bool ok = true;
        const char *files[] = {"Roboto-Regular.ttf", "Roboto-Medium.ttf", "Roboto-Bold.ttf",
                               "Roboto-Black.ttf",   "Roboto-Italic.ttf", "MaterialIcons-Regular.ttf"};
        for (const char *file : files) {
            const QString path = QStringLiteral(":/velkari/fonts/") + QLatin1String(file);
            if (QFontDatabase::addApplicationFontFromData(fontData(path)) < 0) {
                qDebug().noquote() << QStringLiteral("Font load failed: ") + path;
                ok = false;
            }
        }
        QFont font(QStringLiteral("Roboto"));
        font.setPixelSize(14);
        QGuiApplication::setFont(font);
        return ok;
    }();
    return loaded;
}

void setUpQmlEngine(QQmlEngine &engine)
{
    loadBundledFonts();
    if (QCoreApplication *app = QCoreApplication::instance())
        installEnterActivation(*app);
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
}

} // namespace velkari
