/*
 * Turns one window's key events into a single held state. The event filter and the window's
 * activeChanged both end in setHeld(), which emits only on a change. Whatever could hide the
 * release, such as a new window, a new key or lost focus, lets go first.
 */
#include "push_to_talk_keys.h"

#include <QKeyEvent>

namespace velkari {

PushToTalkKeys::PushToTalkKeys(QObject *parent)
    : QObject(parent)
{
}

PushToTalkKeys::~PushToTalkKeys()
{
    if (m_window)
        m_window->removeEventFilter(this);
}

void PushToTalkKeys::setWindow(QWindow *window)
{
    if (window == m_window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    disconnect(m_activeConnection);
    // The release would go to the old window, which is no longer filtered, so the key would stay
    // held.
    setHeld(false);
    m_window = window;
    if (window) {
        window->installEventFilter(this);
        m_activeConnection = connect(window, &QWindow::activeChanged, this, [this] {
            if (m_window && !m_window->isActive())
                setHeld(false);
        });
    }
}

void PushToTalkKeys::setKey(int key)
{
    if (key == m_key)
        return;
    // Once m_key changes, the release of the old key no longer matches.
    setHeld(false);
    m_key = key;
}

bool PushToTalkKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Key 0 switches the watching off. Auto-repeat can send releases as well as presses, and
        // taking those would make a held key flicker.
        if (m_key != 0 && key->key() == m_key && !key->isAutoRepeat())
            setHeld(event->type() == QEvent::KeyPress);
        break;
    }
    case QEvent::FocusOut:
        setHeld(false);
        break;
    default:
        break;
    }
    // False lets the event travel on to the window.
    return false;
}

void PushToTalkKeys::setHeld(bool held)
{
    if (held == m_held)
        return;
    m_held = held;
    emit heldChanged(held);
}

} // namespace velkari
