#pragma once
// What the user left in the composer of each conversation ("direct/<code>",
// "group/<id>"): kept while the session lasts, in memory only, so switching
// conversations loses nothing; the controller forgets them all when the
// session ends.
#include <QHash>
#include <QObject>
#include <QString>
#include <optional>

#include "models/api_result.h"

namespace velkari {

struct ComposerDraft {
    QString text;
    std::optional<UploadFile> file; // its field name is not used

    bool isEmpty() const { return text.isEmpty() && !file; }
};

class ComposerDrafts : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    static QString directKey(const QString &userCode);
    static QString groupKey(qint64 groupId);

    std::optional<ComposerDraft> draft(const QString &key) const;
    // An empty draft forgets the key.
    void keep(const QString &key, ComposerDraft draft);
    // A send that the server stored after its page had closed takes back what
    // it sent: the draft's text if it is still the sent text, its file if it
    // is still the sent file; anything typed or picked later stays.
    void forgetIfUnchanged(const QString &key, const ComposerDraft &sent);
    void clear();
    qsizetype count() const { return m_drafts.size(); }

signals:
    // A draft was kept, changed or forgotten (the dashboard shows "Taslak: …").
    void changed();

private:
    QHash<QString, ComposerDraft> m_drafts;
};

} // namespace velkari
