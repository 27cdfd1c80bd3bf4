#pragma once
// The security challenge of a guarded form (sign-in, registration): the
// challenge last handed out for the form's purpose, the code and bot-token
// fields, and loading a fresh challenge.
#include "models/security_challenge.h"
#include "operation.h"
#include "prompts.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace velkari {

class VelkariApi;

// What the user answered to a challenge, as the server takes it.
struct ChallengeAnswer {
    QString securityCode; // "" when a bot token is used
    std::optional<QString> botToken; // none when empty
};

class SecurityPanelState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the panel state of its form")
    Q_PROPERTY(QString purpose READ purpose CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool hasChallenge READ hasChallenge NOTIFY changed)
    Q_PROPERTY(bool needsBotToken READ needsBotToken NOTIFY changed)
    // The challenge's code, or "-" when there is none.
    Q_PROPERTY(QString codeText READ codeText NOTIFY changed)
    // The bot check's site key, or "-" when there is none.
    Q_PROPERTY(QString siteKeyText READ siteKeyText NOTIFY changed)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY codeChanged)
    Q_PROPERTY(QString botToken READ botToken WRITE setBotToken NOTIFY botTokenChanged)

public:
    explicit SecurityPanelState(QString purpose, QObject *parent = nullptr);

    // Where challenges come from and where failures are shown; set by the owning panel.
    void setApi(VelkariApi *api);
    void setPrompts(Prompts *prompts);

    QString purpose() const { return m_purpose; }
    bool loading() const { return m_loadsRunning > 0; }
    std::optional<SecurityChallenge> challenge() const { return m_challenge; }
    bool hasChallenge() const { return m_challenge.has_value(); }
    // Without a challenge a code is asked for.
    bool needsBotToken() const { return m_challenge && m_challenge->needsBotToken(); }
    QString codeText() const;
    QString siteKeyText() const;

    QString code() const { return m_code; }
    void setCode(const QString &code);
    QString botToken() const { return m_botToken; }
    void setBotToken(const QString &token);

    // The error text when the answer the challenge asks for is missing.
    std::optional<QString> missingAnswer() const;
    ChallengeAnswer answer() const;

    // Fetches a new challenge and empties the code field (the bot token stays).
    // A failure shows an error snack and keeps the previous challenge. Never throws.
    QCoro::Task<void> load();
    Q_INVOKABLE velkari::Operation *refresh();

signals:
    void changed();
    void codeChanged();
    void botTokenChanged();

private:
    void snack(const QString &message, bool isError);

    QString m_purpose;
    QPointer<VelkariApi> m_api;
    QPointer<Prompts> m_prompts;
    std::optional<SecurityChallenge> m_challenge;
    int m_loadsRunning = 0;
    QString m_code;
    QString m_botToken;
};

} // namespace velkari
