/*
 * Turns Qt's messages into single lines on standard error and stops exceptions at the edge of
 * event delivery. The installed handler formats with debugLogLine and writes the result; notify()
 * sends what it catches through debugLog.
 */
#include "error_hooks.h"

#include "models/failure_text.h"
#include "models/debug_log.h"

#include <cstdio>

namespace velkari {

QString debugLogLine(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    // No levels: one line per event. Multi-line reports (QML errors) are folded.
    QStringList parts;
    for (const QString &part : message.split(QLatin1Char('\n'))) {
        const QString trimmed = part.trimmed();
        if (!trimmed.isEmpty())
            parts.append(trimmed);
    }
    QString line = parts.join(QLatin1Char(' '));
    const QLatin1String category(context.category ? context.category : "default");
    // A null category counts as "default". That one and the client's own get no prefix; a "qml"
    // message "a\n  b" becomes "qml: a b".
    if (category != QLatin1String("default") && category != QLatin1String(velkariLog().categoryName()))
        line = category + QStringLiteral(": ") + line;
    return line;
}

namespace {
void writeDebugLogLine(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const QByteArray line = debugLogLine(type, context, message).toLocal8Bit() + '\n';
    // Written with stdio, since a Qt logging call here would come back into this handler.
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}
} // namespace

void installDebugLogMessageHandler()
{
    qInstallMessageHandler(&writeDebugLogLine);
}

VelkariApplication::VelkariApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

bool VelkariApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        debugLog(QStringLiteral("Uncaught platform error: ") + failureLogText(std::current_exception()));
        // True reports the event as handled; Qt does not support exceptions passing through its
        // event loop.
        return true;
    }
}

} // namespace velkari
