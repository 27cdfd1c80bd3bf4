#pragma once
// The entry's error hooks: every Qt message (QML errors included) becomes one
// debug-log line, and an exception that escapes an event handler is logged
// and treated as handled instead of ending the process.
#include <QApplication>

namespace velkari {

// The same message as one line, with its category unless it is the client's own log.
QString debugLogLine(QtMsgType type, const QMessageLogContext &context, const QString &message);

// Routes every Qt message through debugLogLine to standard error.
void installDebugLogMessageHandler();

// A widgets application only for the tray icon and its menu; the window is QML.
class VelkariApplication : public QApplication {
    Q_OBJECT
public:
    VelkariApplication(int &argc, char **argv);
    // Writes "Uncaught platform error: <text>" for an exception thrown by a handler.
    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace velkari
