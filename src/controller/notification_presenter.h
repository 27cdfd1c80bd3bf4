#pragma once
// The system-facing side of the notification sink: the app sets one (system
// notifications over D-Bus, or the tray's balloons) on NotificationService.
// The controller layer knows only this interface.
#include <QObject>

#include "controller/desktop_notice.h"

namespace velkari {

class NotificationPresenter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Shows `notice` as a system notification, without waiting; failures are
    // written to the debug log. A click on it emits activated(notice.id). A
    // notice with a `thread` replaces the one shown for that thread, if any.
    virtual void present(const DesktopNotice &notice) = 0;

signals:
    void activated(quint64 noticeId);
    // The desktop put the notification away (the user dismissed it, or it expired).
    void closed(quint64 noticeId);
};

} // namespace velkari
