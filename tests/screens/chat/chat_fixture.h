#pragma once
// Two users on the development server: Ada signed in through a real
// controller (behind the counting proxy, hub connected), Bora acting through
// an API client of her own; the chat pages run as Ada with scripted prompts.
#include "controller_fixture.h"
#include "direct_chat_page_state.h"
#include "group_chat_page_state.h"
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

// A page as its view opens it, with its first page loaded.
template <typename Page> void openPage(Page &page, ChatFixture &f)
{
    page.setController(f.controller.get());
    page.setPrompts(&f.prompts);
    page.componentComplete();
    QTRY_VERIFY_WITH_TIMEOUT(page.hasThread() && !page.loading(), 10000);
}

inline std::unique_ptr<DirectChatPageState> openDirect(ChatFixture &f, const Account &partner)
{
    auto page = std::make_unique<DirectChatPageState>();
    page->setPartner(ChatFixture::partnerOf(partner));
    openPage(*page, f);
    return page;
}

inline std::unique_ptr<GroupChatPageState> openGroup(ChatFixture &f, const ChatGroup &group)
{
    auto page = std::make_unique<GroupChatPageState>();
    page->setGroup(QVariantMap{{QStringLiteral("id"), group.id()}, {QStringLiteral("name"), group.name()}});
    openPage(*page, f);
    return page;
}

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
