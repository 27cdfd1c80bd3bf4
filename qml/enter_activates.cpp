#include "enter_activates.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QQuickItem>

namespace velkari {

namespace {

bool isEnter(const QKeyEvent *event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    return (key == Qt::Key_Return || key == Qt::Key_Enter) && mods == Qt::NoModifier;
}

// Sees key events on their way to Qt Quick items; an Enter meant for a
// button goes on as Space (and nothing else sees that Enter).
class EnterActivation : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        if (!isEnter(key) || m_forwarding)
            return false;
        auto *item = qobject_cast<QQuickItem *>(watched);
        if (!item || !item->hasActiveFocus() || !item->inherits("QQuickAbstractButton") || !item->isEnabled())
            return false;
        if (type == QEvent::KeyPress && key->isAutoRepeat())
            return true;
        if (type == QEvent::KeyRelease && m_pressed != item)
            return true; // the press went elsewhere: nothing to release
        m_pressed = type == QEvent::KeyPress ? item : nullptr;
        QKeyEvent space(type, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        m_forwarding = true;
        QCoreApplication::sendEvent(item, &space);
        m_forwarding = false;
        return true;
    }

private:
    QPointer<QQuickItem> m_pressed;
    bool m_forwarding = false;
};

} // namespace

void installEnterActivation(QCoreApplication &app)
{
    static QPointer<EnterActivation> installed;
    if (installed)
        return;
    installed = new EnterActivation(&app);
    app.installEventFilter(installed);
}

} // namespace velkari
