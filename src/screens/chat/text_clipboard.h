#pragma once
// Text put on the system clipboard from a view: a message's text or a link's
// address from the message menu.
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace velkari {

class TextClipboard : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE void setText(const QString &text) const;
};

} // namespace velkari
