/*
 * Installs itself as the Qt message handler for as long as a LogCapture lives, so a test can count
 * or read what was logged in that span. Messages reach a static handler, which finds the live
 * instance through one shared pointer. Two captures must therefore not overlap: the second would
 * take over that pointer and set it to null when it ends.
 */
#pragma once
// Collects the client's log lines ("velkari" and its sub-categories) while a
// test runs, and still passes every message on.
#include <QList>
#include <QString>
#include <QtGlobal>

namespace velkari::test {

class LogCapture {
public:
    LogCapture()
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture()
    {
        // The old handler goes back first; with the pointer already null, a message arriving here
        // would be neither kept nor forwarded.
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    // Lines that start with `prefix`.
    int count(const QString &prefix) const
    {
        int n = 0;
        for (const QString &line : m_lines)
            n += line.startsWith(prefix) ? 1 : 0;
        return n;
    }
    QStringList lines(const QString &prefix) const
    {
        QStringList out;
        for (const QString &line : m_lines)
            if (line.startsWith(prefix))
                out.append(line);
        return out;
    }
    void clear() { m_lines.clear(); }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        LogCapture *self = s_current;
        if (self && context.category && QByteArray(context.category).startsWith("velkari"))
            self->m_lines.append(message);
        if (self && self->m_previous)
            self->m_previous(type, context, message);
    }

    inline static LogCapture *s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    QStringList m_lines;
};

} // namespace velkari::test
