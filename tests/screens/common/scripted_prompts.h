#pragma once
// Prompts with answers scripted by a test: each dialog takes the next queued
// answer of its kind (an empty queue answers like a cancelled dialog), and
// every dialog shown and snack bar raised is recorded for the test to read.
#include "local_files.h"
#include "prompts.h"

#include <QList>
#include <QQueue>
#include <QStringList>
#include <functional>

namespace velkari::test {

class ScriptedPrompts : public Prompts {
    Q_OBJECT
public:
    struct Snack {
        QString message;
        bool isError = false;
    };
    struct Form {
        QString title;
        QString highlight;
        QList<FormField> fields;
        QString acceptLabel;
    };

    using Prompts::Prompts;

    QQueue<std::optional<QString>> textAnswers;
    QQueue<std::optional<QStringList>> formAnswers;
    QQueue<std::optional<PickedFile>> fileAnswers;
    QQueue<std::optional<bool>> confirmAnswers;

    // Answers form dialogs once formAnswers is empty (it sees the dialog, so it
    // can read the challenge code off the highlighted line).
    std::function<std::optional<QStringList>(const QString &title, const QString &highlight)> formResponder;

    QStringList textTitles; // "title|label" of each text dialog
    QList<Form> forms;
    QList<FileKind> pickedKinds;
    QList<Snack> snacks;

    QCoro::Task<std::optional<bool>> confirm(QString) override
    {
        co_return confirmAnswers.isEmpty() ? std::nullopt : confirmAnswers.dequeue();
    }
    QCoro::Task<std::optional<QString>> textDialog(QString label, QString title) override
    {
        textTitles.append(title + QLatin1Char('|') + label);
        const auto answer = textAnswers.isEmpty() ? std::nullopt : textAnswers.dequeue();
        co_return answer ? std::optional<QString>(answer->trimmed()) : std::nullopt;
    }
    QCoro::Task<std::optional<QStringList>> formDialog(QString title, QString highlight, QList<FormField> fields,
                                                       QString acceptLabel) override
    {
        forms.append(Form{title, highlight, fields, acceptLabel});
        if (!formAnswers.isEmpty())
            co_return formAnswers.dequeue();
        co_return formResponder ? formResponder(title, highlight) : std::nullopt;
    }
    QCoro::Task<std::optional<PickedFile>> pickUpload(FileKind kind) override
    {
        pickedKinds.append(kind);
        co_return fileAnswers.isEmpty() ? std::nullopt : fileAnswers.dequeue();
    }
    QCoro::Task<bool> saveFile(QString, QByteArray) override { co_return false; }
    // Save dialogs take the next queued target path (nothing: cancelled); the
    // suggested names are recorded.
    QQueue<std::optional<QString>> saveTargets;
    QStringList suggestedNames;
    QCoro::Task<bool> saveFileCopy(QString suggestedName, QString sourcePath) override
    {
        suggestedNames.append(suggestedName);
        const auto target = saveTargets.isEmpty() ? std::nullopt : saveTargets.dequeue();
        if (!target)
            co_return false;
        copyWholeFile(sourcePath, *target);
        co_return true;
    }
    void showSnack(const QString &message, bool isError) override { snacks.append(Snack{message, isError}); }

    // Challenge dialogs are answered with the code they show, or with `botToken` when they show none.
    void answerChallengesWith(const QString &botToken = {})
    {
        formResponder = [botToken](const QString &title, const QString &highlight) -> std::optional<QStringList> {
            if (title != QStringLiteral("Güvenlik doğrulaması"))
                return std::nullopt;
            if (highlight.isEmpty())
                return QStringList{botToken};
            return QStringList{highlight.section(QStringLiteral(": "), 1)};
        };
    }

    Snack lastSnack() const { return snacks.isEmpty() ? Snack{} : snacks.last(); }
};

} // namespace velkari::test
