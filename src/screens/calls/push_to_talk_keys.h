#pragma once
// Watches one window for the push-to-talk key: held from its press to its
// release. Auto-repeat changes nothing, and the window losing the focus lets
// go (the release would never reach it). The key still reaches the window.
#include <QObject>
#include <QPointer>
#include <QWindow>

namespace velkari {

class PushToTalkKeys : public QObject {
    Q_OBJECT
public:
    explicit PushToTalkKeys(QObject *parent = nullptr);
    ~PushToTalkKeys() override;

    QWindow *window() const { return m_window; }
    void setWindow(QWindow *window);
    int key() const { return m_key; }
    // A Qt::Key; a change lets go of the old one.
    void setKey(int key);
    bool held() const { return m_held; }

signals:
    void heldChanged(bool held);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setHeld(bool held);

    QPointer<QWindow> m_window;
    QMetaObject::Connection m_activeConnection;
    int m_key = 0;
    bool m_held = false;
};

} // namespace velkari
