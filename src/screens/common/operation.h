#pragma once
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace velkari {

// The handle a view gets for an asynchronous action of a screen state:
// screen states return one from their Q_INVOKABLE operations, and the async
// buttons watch it to show their busy state and the failure snack.
// The failure text follows the screens' message rule.
class Operation : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Operations are started by screen states")
    Q_PROPERTY(bool running READ running NOTIFY finished)
    Q_PROPERTY(bool failed READ failed NOTIFY finished)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY finished)

public:
    // Watches the (already started) task. Without a parent, a QML caller
    // that receives the object owns it.
    static Operation *start(QCoro::Task<void> task, QObject *parent = nullptr);

    bool running() const { return m_running; }
    bool failed() const { return m_failed; }
    QString errorMessage() const { return m_errorMessage; }

signals:
    void finished();

private:
    explicit Operation(QObject *parent)
        : QObject(parent)
    {
    }
    static QCoro::Task<void> watch(QPointer<Operation> operation, QCoro::Task<void> task);
    void complete(std::exception_ptr error);

    bool m_running = true;
    bool m_failed = false;
    QString m_errorMessage;
};

} // namespace velkari
