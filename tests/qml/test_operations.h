#pragma once
// Operations a QML test drives by hand, the way a screen state's flow would
// end: pending() hands out an Operation whose work waits until the test calls
// succeed() or fail().
#include "operation.h"

#include <QCoroSignal>
#include <QObject>
#include <stdexcept>

class TestOperations : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    Q_INVOKABLE velkari::Operation *pending() { return velkari::Operation::start(work()); }
    Q_INVOKABLE velkari::Operation *failedAtOnce()
    {
        return velkari::Operation::start([]() -> QCoro::Task<void> {
            throw std::runtime_error("socket closed");
            co_return;
        }());
    }
    Q_INVOKABLE void succeed() { emit settle(QString()); }
    Q_INVOKABLE void fail(const QString &why) { emit settle(why); }

signals:
    void settle(const QString &error);

private:
    QCoro::Task<void> work()
    {
        const QString error = co_await qCoro(this, &TestOperations::settle);
        if (!error.isEmpty())
            throw std::runtime_error(error.toStdString());
    }
};
