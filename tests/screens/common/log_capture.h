/*
 * Routes Qt's process-wide message handler into a string list from construction to destruction,
 * then puts the previous handler back.
 */
#pragma once
// Collects the debug-log lines written while it lives.
#include <QStringList>
#include <QtGlobal>

class LogCapture {
public:
    LogCapture()
        : m_previous(qInstallMessageHandler(&LogCapture::handle))
    {
        current() = &m_lines;
    }
    ~LogCapture()
    {
        // Cleared before the handler is restored, so a message arriving in between is dropped.
        current() = nullptr;
        qInstallMessageHandler(m_previous);
    }
    const QStringList &lines() const { return m_lines; }

private:
    static QStringList *&current()
    {
        static QStringList *lines = nullptr;
        return lines;
    }
    static void handle(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        if (current())
            current()->append(message);
    }
    QtMessageHandler m_previous;
    QStringList m_lines;
};
