#pragma once
// The local notification sink. On the desktop no system notification is shown:
// each notification becomes one debug-log line.
#include <QCoroTask>
#include <QObject>
#include <QString>

namespace velkari {

class NotificationService : public QObject {
    Q_OBJECT
public:
    explicit NotificationService(QObject *parent = nullptr);

    bool initialized() const { return _initialized; }

    QCoro::Task<void> init();
    QCoro::Task<void> showMessage(QString title);

private:
    bool _initialized = false;
};

} // namespace velkari
