#pragma once
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace velkari {

// One pending answer from a dialog the view shows: the view calls accept()
// with the answer or dismiss() when the dialog went away without one.
// Only the first call counts.
class PromptReply : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool done READ done NOTIFY finished)
    Q_PROPERTY(bool accepted READ accepted NOTIFY finished)
    Q_PROPERTY(QVariant value READ value NOTIFY finished)

public:
    using QObject::QObject;

    bool done() const { return m_done; }
    bool accepted() const { return m_accepted; }
    QVariant value() const { return m_value; }

    Q_INVOKABLE void accept(const QVariant &value);
    Q_INVOKABLE void dismiss();

signals:
    void finished();

private:
    bool m_done = false;
    bool m_accepted = false;
    QVariant m_value;
};

} // namespace velkari
