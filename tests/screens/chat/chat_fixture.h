#pragma once
// Two users on the development server: Ada signed in through a real
// controller (behind the counting proxy, hub connected), Bora acting through
// an API client of her own; the chat pages run as Ada with scripted prompts.
#include "controller_fixture.h"
#include "scripted_prompts.h"

#include <QBuffer>
#include <QImage>

namespace velkari::test {

struct ChatFixture : ControllerFixture {
    Account ada;
    Account bora;
    std::unique_ptr<VelkariApi> boraApi;
    ScriptedPrompts prompts;

    ChatFixture()
    {
        ada = createUser(QStringLiteral("Ada"));
        bora = createUser(QStringLiteral("Bora"));
        startSignedIn(ada);
        boraApi = otherClient(bora);
    }

    ~ChatFixture()
    {
        if (realtime)
            runTask(realtime->stop(), std::chrono::seconds(10));
    }

    // What an opener hands the direct page: the partner's fields.
    static QVariant partnerOf(const Account &account)
    {
        return QVariantMap{{QStringLiteral("id"), account.id},
                           {QStringLiteral("velkariCode"), account.code},
                           {QStringLiteral("name"), account.name}};
    }

    ChatMessage boraSays(const QString &text, std::optional<UploadFile> file = std::nullopt)
    {
        return run(boraApi->sendMessage(std::move(file), text, std::nullopt, ada.code));
    }

    // Ada's unread count for Bora as the server reports it now.
    qint64 unreadFromBora()
    {
        const ChatDashboard dashboard = run(api->chats());
        for (const AppUser &contact : dashboard.contacts())
            if (contact.velkariCode() == bora.code)
                return contact.unread();
        return 0;
    }

    int requests(const QString &prefix) const { return proxy->count(prefix); }
};

inline QByteArray pngBytes(int width, int height, QColor colour = QColor(255, 106, 0))
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace velkari::test
