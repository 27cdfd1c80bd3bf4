// The chat pages' own flows as Ada against the development server: the direct
// page's menu and open-conversation slot, the group page's sheet actions, the
// composer's input across good and refused sends, saving attachments and the
// shared picture loader.
#include "chat_fixture.h"
#include "composer_state.h"
#include "direct_chat_page_state.h"
#include "group_chat_page_state.h"
#include "message_file_saver.h"
#include "picture_loader.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace velkari;
using namespace velkari::test;

namespace {

// The values in menu order, so a comparison checks the order of the entries as well as their
// presence.
QStringList menuValues(const DirectChatPageState &page)
{
    QStringList values;
    for (const QVariant &entry : page.menuEntries())
        values.append(entry.toMap().value(QStringLiteral("value")).toString());
    return values;
}

// A group owned by `owner` (through `ownerApi`) with `member` in it.
ChatGroup groupWith(ChatFixture &f, VelkariApi &ownerApi, VelkariApi &memberApi, const Account &member,
                    const QString &name)
{
    const ChatGroup group = run(ownerApi.createGroup(name));
    run(ownerApi.inviteToGroup(group.id(), member.code));
    const ChatDashboard dashboard = run(memberApi.chats());
    // The member may have invitations to other groups waiting, so only the one for the group just
    // made is accepted.
    for (const GroupInvitation &invitation : dashboard.invitations())
        if (invitation.group().id() == group.id())
            run(memberApi.acceptInvite(invitation.id()));
    Q_UNUSED(f);
    return group;
}

// Waits until the controller's dashboard (what the pages read) holds `count`
// unread for the conversation `unreadOf` reads.
template <typename Pick> void awaitDashboardUnread(ChatFixture &f, Pick unreadOf, qint64 count)
{
    // The macro evaluates its expression again on each try, and the lambda is called inside it, so
    // each try refreshes the dashboard before it compares. A count read once outside would never
    // change.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            run(f.controller->refreshDashboard(true));
            return unreadOf(f.controller->dashboard()) == count;
        }(),
        10000);
}

// Marks the viewer's own entry: with Ada looking at a group she shares with Bora, the labels are
// "Ada (Sen)" and "Bora".
QStringList memberLabels(const QVariantMap &snapshot)
{
    QStringList out;
    for (const QVariant &entry : snapshot.value(QStringLiteral("members")).toList()) {
        const QVariantMap member = entry.toMap();
        out.append(member.value(QStringLiteral("user")).value<AppUser>().name()
                   + (member.value(QStringLiteral("isSelf")).toBool() ? QStringLiteral(" (Sen)") : QString()));
    }
    return out;
}

} // namespace

// Each test that needs the server builds its own ChatFixture, so accounts, groups and scripted
// answers do not carry over. The fixture is declared before the pages, which makes the pages go
// first at the end of a test; they use its controller and prompts until then.
class ChatPagesTest : public QObject {
    Q_OBJECT
private slots:
    void menuBlocksFriendsAndReports()
    {
        ChatFixture f;
        auto page = openDirect(f, f.bora);
        QCOMPARE(menuValues(*page), (QStringList{"friend", "block", "report"}));
        QCOMPARE(page->callMode(), DirectChatPageState::CallMode::Available);

        run(page->runMenu(QStringLiteral("block")));
        QCOMPARE(f.prompts.lastSnack().message, QStringLiteral("İşlem tamamlandı."));
        // The finished menu action does not mean that the page has reloaded, so the new state is
        // waited for before the menu and the call mode are compared.
        QTRY_VERIFY_WITH_TIMEOUT(page->blocked() && !page->loading(), 10000);
        // Blocking takes the friend entry away altogether and swaps block for unblock.
        QCOMPARE(menuValues(*page), (QStringList{"unblock", "report"}));
        QCOMPARE(page->callMode(), DirectChatPageState::CallMode::Blocked);

        run(page->runMenu(QStringLiteral("unblock")));
        QTRY_VERIFY_WITH_TIMEOUT(!page->blocked() && !page->loading(), 10000);
        run(page->runMenu(QStringLiteral("friend")));
        // The entry turns into removeFriend without Bora doing anything in this test.
        QTRY_COMPARE_WITH_TIMEOUT(menuValues(*page), (QStringList{"removeFriend", "block", "report"}), 10000);

        // A report stopped at the dialog or at the picker sends nothing and says nothing.
        const int reports = f.requests(QStringLiteral("POST /api/mobile/reports"));
        // The block and friend steps left their own messages; with the list emptied, the check
        // below speaks only for the two stopped reports.
        f.prompts.snacks.clear();
        f.prompts.textAnswers.enqueue(std::nullopt);
        run(page->runMenu(QStringLiteral("report")));
        // Here the reason is given and the file picker is cancelled, while the report before it
        // ended at the reason dialog.
        f.prompts.textAnswers.enqueue(QStringLiteral("spam"));
        f.prompts.fileAnswers.enqueue(std::nullopt);
        run(page->runMenu(QStringLiteral("report")));
        QCOMPARE(f.requests(QStringLiteral("POST /api/mobile/reports")), reports);
        QVERIFY(f.prompts.snacks.isEmpty());
        // One entry for two reports: the first never got as far as the picker.
        QCOMPARE(f.prompts.pickedKinds, QList<Prompts::FileKind>{Prompts::FileKind::Image});
        QCOMPARE(f.prompts.textTitles.first(), QStringLiteral("Şikayet nedeni|Neden"));

        // An empty reason is sent all the same: the server decides (this one refuses it).
        f.prompts.textAnswers.enqueue(QString());
        f.prompts.fileAnswers.enqueue(PickedFile{QStringLiteral("kanit.png"), pngBytes(4, 4)});
        run(page->runMenu(QStringLiteral("report")));
        // The proxy counts the refused request as well, which shows that the page passed the empty
        // reason on and did not stop it itself.
        QCOMPARE(f.requests(QStringLiteral("POST /api/mobile/reports")), reports + 1);
        QVERIFY(f.prompts.lastSnack().isError);
        // A refusal must release the menu too, or the next report could not be started.
        QVERIFY(!page->menuBusy());
        f.prompts.textAnswers.enqueue(QStringLiteral("  spam  "));
        f.prompts.fileAnswers.enqueue(PickedFile{QStringLiteral("kanit.png"), pngBytes(4, 4)});
        run(page->runMenu(QStringLiteral("report")));
        QCOMPARE(f.requests(QStringLiteral("POST /api/mobile/reports")), reports + 2);
        QCOMPARE(f.prompts.lastSnack().message, QStringLiteral("İşlem tamamlandı."));
    }

    void unreadSeparatorFollowsTheDashboardsCount()
    {
        ChatFixture f;
        const auto direct = [&f](const ChatDashboard &d) {
            // -1 for a missing contact keeps awaitDashboardUnread() from taking absence for a
            // count of 0.
            for (const AppUser &contact : d.contacts())
                if (contact.velkariCode() == f.bora.code)
                    return contact.unread();
            return qint64(-1);
        };
        run(f.api->sendMessage(std::nullopt, QStringLiteral("önce ben"), std::nullopt, f.bora.code));
        f.boraSays(QStringLiteral("okunmuş"));
        auto first = openDirect(f, f.bora);
        // Opening the page marks Bora's message as read, but the dashboard learns of it later.
        // Without this wait "okunmuş" could still be counted as unread at the next opening.
        awaitDashboardUnread(f, direct, 0);
        // The page has to be closed before Bora writes again, since an open one would mark the new
        // messages as read.
        first.reset();
        const ChatMessage firstUnread = f.boraSays(QStringLiteral("bir"));
        // Ada's own message between the two unread ones is the point of the case. The count of 2
        // has to be taken back over Bora's messages alone: "iki", then "bir". Counting all
        // messages would stop at "araya ben" and put the separator one message too low.
        run(f.api->sendMessage(std::nullopt, QStringLiteral("araya ben"), std::nullopt, f.bora.code));
        f.boraSays(QStringLiteral("iki"));
        awaitDashboardUnread(f, direct, 2);
        auto page = openDirect(f, f.bora);
        QCOMPARE(page->messages()->unreadSeparatorId(), firstUnread.id());
        // Read now, and a newer message arrives: the separator stays.
        f.boraSays(QStringLiteral("üç"));
        // Five messages from before plus "üç".
        QTRY_COMPARE_WITH_TIMEOUT(page->messages()->count(), 6, 10000);
        QCOMPARE(page->messages()->unreadSeparatorId(), firstUnread.id());
        page.reset();
        awaitDashboardUnread(f, direct, 0);
        // An id of 0 means no separator. Everything was read by the page closed above, so this
        // opening has nothing to mark.
        QCOMPARE(openDirect(f, f.bora)->messages()->unreadSeparatorId(), qint64(0));

        // A group counts its members' messages.
        const ChatGroup group = groupWith(f, *f.boraApi, *f.api, f.ada, QStringLiteral("Okuma"));
        const ChatMessage groupUnread
            = run(f.boraApi->sendMessage(std::nullopt, QStringLiteral("g1"), group.id(), std::nullopt));
        // Both group messages are Bora's and both are unread, so the separator belongs at the
        // first of them.
        run(f.boraApi->sendMessage(std::nullopt, QStringLiteral("g2"), group.id(), std::nullopt));
        const auto inGroup = [&group](const ChatDashboard &d) {
            for (const ChatGroup &g : d.groups())
                if (g.id() == group.id())
                    return g.unread();
            return qint64(-1);
        };
        awaitDashboardUnread(f, inGroup, 2);
        QCOMPARE(openGroup(f, group)->messages()->unreadSeparatorId(), groupUnread.id());
    }

    // The controller holds one open conversation, either a group or a direct chat. Pages take that
    // entry when they open or are activated, and clear it on closing only if it is still theirs.
    void openConversationSlotBelongsToThePageOnTop()
    {
        ChatFixture f;
        // A third account, so that the last step can tell the top page's entry from the one Bora's
        // chat held before.
        const Account cem = f.createUser(QStringLiteral("Cem"));
        const ChatGroup group = groupWith(f, *f.api, *f.boraApi, f.bora, QStringLiteral("Kulüp"));
        auto groupPage = openGroup(f, group);
        QCOMPARE(f.controller->activeGroupId(), std::optional<qint64>(group.id()));

        // A member's chat opened above takes the slot, and gives it up when closed.
        auto direct = openDirect(f, f.bora);
        QCOMPARE(f.controller->activeDirectCode(), std::optional<QString>(f.bora.code));
        // Taking the slot for a direct chat clears the group's entry in the same step.
        QCOMPARE(f.controller->activeGroupId(), std::nullopt);
        direct.reset();
        QCOMPARE(f.controller->activeDirectCode(), std::nullopt);
        // Closing the upper page leaves the slot empty and does not bring the group back; the page
        // that is on top again has to claim it through activate().
        groupPage->activate();
        QCOMPARE(f.controller->activeGroupId(), std::optional<qint64>(group.id()));

        // A page closed beneath another leaves the other's entry alone.
        auto top = openDirect(f, cem);
        // The group page goes while Cem's chat holds the slot. If it cleared the slot without
        // looking, messages from Cem would no longer count as belonging to the open conversation.
        groupPage.reset();
        QCOMPARE(f.controller->activeDirectCode(), std::optional<QString>(cem.code));
    }

    void groupSheetByOwnership()
    {
        ChatFixture f;
        const ChatGroup own = groupWith(f, *f.api, *f.boraApi, f.bora, QStringLiteral("Kulüp"));
        const ChatGroup theirs = groupWith(f, *f.boraApi, *f.api, f.ada, QStringLiteral("Bora'nın grubu"));

        auto owner = openGroup(f, own);
        QVariantMap sheet = owner->sheetSnapshot();
        QVERIFY(sheet.value(QStringLiteral("isOwner")).toBool());
        QCOMPARE(sheet.value(QStringLiteral("name")).toString(), QStringLiteral("Kulüp"));
        QVERIFY(memberLabels(sheet).contains(QStringLiteral("Ada (Sen)")));
        QVERIFY(memberLabels(sheet).contains(QStringLiteral("Bora")));
        QVERIFY(sheet.value(QStringLiteral("rooms")).toList().isEmpty());
        // The group has no rooms yet, so 1 is an id the page knows no participants for.
        QCOMPARE(owner->participantsText(1), QStringLiteral("Bilinen katılımcı yok"));

        // Cancelled dialogs send nothing; a room made from the sheet shows at the next opening.
        const QString invitations = QStringLiteral("POST /api/mobile/groups/%1/invitations").arg(own.id());
        const int invited = f.requests(invitations);
        // One cancelled answer for each of the two dialogs below, used in the order they are
        // queued.
        f.prompts.textAnswers.enqueue(std::nullopt);
        f.prompts.textAnswers.enqueue(std::nullopt);
        run(owner->inviteFlow());
        run(owner->createRoomFlow());
        QCOMPARE(f.requests(invitations), invited);
        QCOMPARE(f.requests(QStringLiteral("POST /api/mobile/groups/%1/voice-rooms").arg(own.id())), 0);
        // The full list is compared, so it also shows that each flow opened its dialog just once.
        QCOMPARE(f.prompts.textTitles, (QStringList{"Gruba davet|VELKARI kodu", "Sesli oda|Oda adı"}));
        // The spaces around the name are gone when the room is read back below.
        f.prompts.textAnswers.enqueue(QStringLiteral(" Sohbet odası "));
        run(owner->createRoomFlow());
        // A snapshot is a plain value that does not follow later changes, so a fresh one is taken
        // after each action.
        const QVariantList rooms = owner->sheetSnapshot().value(QStringLiteral("rooms")).toList();
        QCOMPARE(rooms.size(), 1);
        QCOMPARE(rooms.first().toMap().value(QStringLiteral("name")).toString(), QStringLiteral("Sohbet odası"));
        run(owner->deleteRoomFlow(rooms.first().toMap().value(QStringLiteral("id")).toLongLong()));
        QVERIFY(owner->sheetSnapshot().value(QStringLiteral("rooms")).toList().isEmpty());

        auto member = openGroup(f, theirs);
        QVERIFY(!member->sheetSnapshot().value(QStringLiteral("isOwner")).toBool());
    }

    void leavingAndDeletingCloseThePage()
    {
        ChatFixture f;
        const ChatGroup own = groupWith(f, *f.api, *f.boraApi, f.bora, QStringLiteral("Kulüp"));
        const ChatGroup theirs = groupWith(f, *f.boraApi, *f.api, f.ada, QStringLiteral("Bora'nın grubu"));

        auto member = openGroup(f, theirs);
        // The page cannot close itself; it asks its view to through this signal. The spy is
        // attached before the flow runs so that no emission is missed.
        QSignalSpy leftSpy(member.get(), &GroupChatPageState::closeRequested);
        run(member->leaveFlow());
        QCOMPARE(leftSpy.size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(f.realtime->connected(), 10000);
        // Nothing in this expression asks for a refresh, unlike awaitDashboardUnread(), so it
        // passes only once the dashboard has been brought up to date by the leaving itself.
        QTRY_VERIFY_WITH_TIMEOUT(std::none_of(f.controller->dashboard().groups().cbegin(),
                                              f.controller->dashboard().groups().cend(),
                                              [&](const ChatGroup &g) { return g.id() == theirs.id(); }),
                                 10000);

        auto owner = openGroup(f, own);
        QSignalSpy deletedSpy(owner.get(), &GroupChatPageState::closeRequested);
        // A plain no and a dismissed dialog are different answers, and neither may delete the
        // group: both runs end without a request and without a close signal.
        f.prompts.confirmAnswers.enqueue(false);
        f.prompts.confirmAnswers.enqueue(std::nullopt);
        run(owner->deleteGroupFlow());
        run(owner->deleteGroupFlow());
        QCOMPARE(deletedSpy.size(), 0);
        QCOMPARE(f.requests(QStringLiteral("DELETE /api/mobile/groups/%1").arg(own.id())), 0);
        f.prompts.confirmAnswers.enqueue(true);
        run(owner->deleteGroupFlow());
        QCOMPARE(deletedSpy.size(), 1);
        // One request in total over three runs, so only the confirmed one reached the server.
        QCOMPARE(f.requests(QStringLiteral("DELETE /api/mobile/groups/%1").arg(own.id())), 1);
    }

    // The composer takes text and file when a send starts and, once it has succeeded, removes only
    // what it took. Each step changes one of them while a send is under way, or has the send
    // refused, and looks at what is left.
    void composerKeepsWhatASendDidNotTake()
    {
        ChatFixture f;
        auto page = openDirect(f, f.bora);
        ComposerState composer;
        composer.setConversation(page.get());
        composer.setPrompts(&f.prompts);
        const auto sends = [&] { return f.requests(QStringLiteral("POST /api/mobile/messages")); };

        // Spaces alone send nothing.
        composer.setText(QStringLiteral("   "));
        // The text is trimmed first; three spaces leave nothing and no file is picked, so there is
        // nothing to send.
        run(composer.sendFlow());
        QCOMPARE(sends(), 0);

        // A good send clears the field; text typed meanwhile stays.
        composer.setText(QStringLiteral("  merhaba "));
        // The flow runs up to its first wait as soon as it is called, which is why the page is
        // already sending before anything awaits the task.
        auto sending = composer.sendFlow();
        QVERIFY(page->sending());
        // This differs from the text that was taken, so it must survive whole, with its leading
        // spaces, while the message itself went out as "merhaba".
        composer.setText(QStringLiteral("  merhaba nasılsın"));
        run(std::move(sending));
        QCOMPARE(composer.text(), QStringLiteral("  merhaba nasılsın"));
        QCOMPARE(page->messages()->items().last().content(), std::optional<QString>(QStringLiteral("merhaba")));
        // Nothing is typed during this send, so the field now holds just what was taken and is
        // cleared.
        run(composer.sendFlow());
        QCOMPARE(composer.text(), QString());

        // Spaces with a file send the file; a file picked meanwhile stays.
        composer.setText(QStringLiteral(" "));
        composer.setPickedFile(PickedFile{QStringLiteral("not.txt"), QByteArray("icerik")});
        auto withFile = composer.sendFlow();
        // Swapped in while not.txt is on its way; clearing the picked file without comparing would
        // lose ikinci.txt, which was never sent.
        composer.setPickedFile(PickedFile{QStringLiteral("ikinci.txt"), QByteArray("iki")});
        run(std::move(withFile));
        QCOMPARE(composer.pickedFileName(), QStringLiteral("ikinci.txt"));
        QCOMPARE(page->messages()->items().last().originalFileName(),
                 std::optional<QString>(QStringLiteral("not.txt")));
        // The single space is trimmed away, and the message carries no content at all instead of
        // an empty string.
        QCOMPARE(page->messages()->items().last().content(), std::nullopt);

        // A refused send keeps the text and the file.
        run(f.api->block(f.bora.code));
        // ikinci.txt is still picked from the step before, so this refused send has both a text
        // and a file to keep.
        composer.setText(QStringLiteral("engelli"));
        run(composer.sendFlow());
        QVERIFY(f.prompts.lastSnack().isError);
        QCOMPARE(composer.text(), QStringLiteral("engelli"));
        QCOMPARE(composer.pickedFileName(), QStringLiteral("ikinci.txt"));
    }

    void attachmentsSaveWhereTheUserChooses()
    {
        ChatFixture f;
        // Line ends and letters outside ASCII make the byte comparison below strict: a save that
        // converted line ends or encoding would not match. In UTF-8 a line is 16 bytes, 16,000 in
        // all.
        const QByteArray report = QByteArray("rapor içeriği\n").repeated(1000);
        // The sender's name for the file has path parts in it, for the check on the suggested name
        // at the end.
        f.boraSays(QString(), UploadFile{QStringLiteral("file"), QStringLiteral("../../rapor.txt"), report});
        f.boraSays(QStringLiteral("resim"),
                   UploadFile{QStringLiteral("file"), QStringLiteral("foto.png"), pngBytes(640, 480)});
        auto page = openDirect(f, f.bora);
        QCOMPARE(page->messages()->count(), 2);
        const ChatMessage file = page->messages()->at(0);
        const ChatMessage picture = page->messages()->at(1);
        QVERIFY(picture.isImage());
        QVERIFY(picture.mediaUrl());

        QTemporaryDir target;
        // The first answer cancels the save dialog and must leave no message behind; the second
        // names the file that the repeated attempt writes to.
        f.prompts.saveTargets.enqueue(std::nullopt);
        f.prompts.saveTargets.enqueue(target.filePath(QStringLiteral("kayit.txt")));
        run(page->saveAttachmentFlow(file.id()));
        QVERIFY(f.prompts.snacks.isEmpty());
        run(page->saveAttachmentFlow(file.id()));
        QCOMPARE(f.prompts.lastSnack().message, QStringLiteral("Dosya kaydedildi."));
        QVERIFY(!f.prompts.lastSnack().isError);
        QFile saved(target.filePath(QStringLiteral("kayit.txt")));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), report);
        // The first suggestion is that of the cancelled attempt: the name is already free of path
        // parts when the dialog opens, whatever the user then does.
        QVERIFY(!f.prompts.suggestedNames.first().contains(QLatin1Char('/')));
    }

    void safeFileNames_data()
    {
        QTest::addColumn<QString>("suggested");
        QTest::addColumn<QString>("offered");
        QTest::newRow("plain") << "rapor.pdf"
                               << "rapor.pdf";
        QTest::newRow("path") << "../../etc/passwd"
                              << "passwd";
        // Backslashes separate path parts on every platform, not only where the system uses them,
        // since the sender may be on another one.
        QTest::newRow("windows path") << "C:\\Windows\\system32\\x.dll"
                                      << "x.dll";
        // Each forbidden character becomes one underscore, seven here, so the rest of the name
        // keeps its shape.
        QTest::newRow("forbidden characters") << "a<b>c:d\"e|f?g*h.txt"
                                              << "a_b_c_d_e_f_g_h.txt";
        // Control characters are dropped, not replaced by underscores.
        QTest::newRow("control characters") << QStringLiteral("a\tb\nc.txt") << "abc.txt";
        // U+202E makes the text after it display from right to left, so this name would look like
        // "resimexe.png". With the character removed, the real ending shows.
        QTest::newRow("bidi override") << QString::fromUtf8("resim\u202Egnp.exe") << "resimgnp.exe";
        // Dots and spaces are stripped in any mixture from the end, not just one run of either.
        QTest::newRow("trailing dots and spaces") << "belge. . "
                                                  << "belge";
        QTest::newRow("device name") << "CON"
                                     << "_CON";
        // Windows reserves device names in any letter case and with an extension too, hence the
        // underscore in front here as well.
        QTest::newRow("device name with extension") << "nul.txt"
                                                    << "_nul.txt";
        // Stripping the dots leaves nothing, and an empty result falls back to the default name.
        QTest::newRow("only dots") << ".."
                                   << "Dosya eki";
        QTest::newRow("empty") << ""
                               << "Dosya eki";
        QTest::newRow("Turkish letters kept") << "Şikâyet ığdır.txt"
                                              << "Şikâyet ığdır.txt";
    }
    void safeFileNames()
    {
        QFETCH(QString, suggested);
        QFETCH(QString, offered);
        QCOMPARE(safeFileName(suggested), offered);
    }

    void picturesLoadOncePerUrlAndSizeAndGoWithTheSession()
    {
        ChatFixture f;
        f.boraSays(QStringLiteral("resim"),
                   UploadFile{QStringLiteral("file"), QStringLiteral("foto.png"), pngBytes(1200, 600)});
        auto page = openDirect(f, f.bora);
        // The message was sent with a picture, so the optional holds a URL; without one, this
        // dereference would be undefined.
        const QString url = *page->messages()->at(0).mediaUrl();
        QVERIFY2(!url.startsWith(QLatin1String("http")), "the server hands out relative media URLs");
        PictureLoader &loader = PictureLoader::shared();
        // The loader is one object for the whole process, so it has to be pointed at this
        // fixture's client before the first request.
        loader.setApi(f.api.get());
        const QString path = QStringLiteral("GET /api/mobile/") + url;
        const int before = f.requests(path);

        QObject owner;
        const QSize box(400, 220);
        QList<QImage> images;
        // The loop never returns to the event loop, so all three requests are pending before any
        // reply can arrive. They must share one download, and still each ticket gets its own ready
        // signal.
        for (int i = 0; i < 3; ++i)
            connect(loader.request(url, box, &owner), &PictureTicket::ready, &owner,
                    [&](const QImage &image) { images.append(image); });
        QTRY_COMPARE_WITH_TIMEOUT(images.size(), 3, 10000);
        QCOMPARE(f.requests(path), before + 1);
        // Decoded to fit the box: 1200×600 shown 220 high is 440 wide, capped at 400.
        QCOMPARE(images.first().size(), QSize(400, 200));

        // Cached: a later request neither downloads nor decodes.
        const int decodes = loader.decodes();
        // The signal is connected after request() has returned, so even a cached picture has to be
        // announced later and not from inside the call.
        connect(loader.request(url, box, &owner), &PictureTicket::ready, &owner,
                [&](const QImage &image) { images.append(image); });
        QTRY_COMPARE(images.size(), 4);
        QCOMPARE(f.requests(path), before + 1);
        QCOMPARE(loader.decodes(), decodes);

        // The session's end must empty the cache, so that the next account on this process does
        // not get pictures the last one loaded.
        run(f.controller->logout());
        QVERIFY(loader.cached(url, box).isNull());
        // Comes after the cache check, so that the logout alone accounts for the empty cache, and
        // before the fixture goes, because the loader would otherwise keep a pointer to a
        // destroyed client.
        loader.setApi(nullptr);
    }
};

// Runs on a core application without a window system; the page and composer states are driven
// directly, with no view behind them.
QTEST_GUILESS_MAIN(ChatPagesTest)
#include "test_chat_pages.moc"
