#pragma once
// The entries of the "Yeni grup" dialog while it is open: the name and the
// chosen photo. The creation itself runs on DashboardPageState, which
// outlives the dialog.
#include "operation.h"
#include "prompts.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace velkari {

class NewGroupDraft : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    // The chosen photo's file name, "" while none is chosen.
    Q_PROPERTY(QString photoName READ photoName NOTIFY photoChanged)
    Q_PROPERTY(velkari::Prompts *prompts READ prompts WRITE setPrompts NOTIFY promptsChanged)
    Q_PROPERTY(bool open READ isOpen NOTIFY openChanged)

public:
    explicit NewGroupDraft(QObject *parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString &name);
    QString photoName() const { return m_photo ? m_photo->fileName : QString(); }
    std::optional<PickedFile> photo() const { return m_photo; }
    Prompts *prompts() const { return m_prompts; }
    void setPrompts(Prompts *prompts);
    bool isOpen() const { return m_open; }

    // A cancelled pick keeps the photo chosen before.
    QCoro::Task<void> pickPhotoFlow();
    Q_INVOKABLE velkari::Operation *pickPhoto() { return Operation::start(pickPhotoFlow()); }

    // The dialog went away ("Vazgeç", Escape, a tap outside).
    Q_INVOKABLE void dismiss();
    // The group exists: the dialog closes.
    void finish();

signals:
    void nameChanged();
    void photoChanged();
    void promptsChanged();
    void openChanged();
    void finished();

private:
    QString m_name;
    std::optional<PickedFile> m_photo;
    QPointer<Prompts> m_prompts;
    bool m_open = true;
};

} // namespace velkari
