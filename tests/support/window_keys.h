#pragma once
// Keys for a window of the test's own making, delivered the way the window
// system delivers them (shortcuts first). A QML TestCase sends its own keys
// to its own window; list this header in the test's SOURCES for moc.
#include <QObject>
#include <QTest>
#include <QWindow>

namespace velkari::test {

class WindowKeys : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Types Latin-1 text, one key per character.
    Q_INVOKABLE void type(QObject *window, const QString &text)
    {
        auto *target = qobject_cast<QWindow *>(window);
        for (const QChar c : text)
            QTest::keyClick(target, c.toLatin1());
    }
    // One key with its modifiers, as QML writes them (Qt.Key_K, Qt.ControlModifier).
    Q_INVOKABLE void press(QObject *window, int key, int modifiers = 0)
    {
        QTest::keyClick(qobject_cast<QWindow *>(window), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    }
    Q_INVOKABLE void click(QObject *window, int key) { press(window, key); }
    Q_INVOKABLE void enter(QObject *window) { press(window, Qt::Key_Return); }
    Q_INVOKABLE void escape(QObject *window) { press(window, Qt::Key_Escape); }
};

} // namespace velkari::test
