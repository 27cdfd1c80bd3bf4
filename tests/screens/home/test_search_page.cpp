// The search page against the development server: the delayed search, short
// texts, answers that arrive out of order, and the friendship toggle.
#include "home_rig.h"
#include "search_page_state.h"

#include <QSignalSpy>
#include <QTest>

using namespace velkari;
using namespace velkari::test;

namespace {

const QString kSearch = QStringLiteral("GET /api/mobile/users/search");

using SearchRig = HomeRig<SearchPageState>;

// Keeps the model's order, so comparing with a list checks the order as well as the contents.
QStringList codes(SearchResultModel &results)
{
    QStringList out;
    for (const AppUser &user : results.items())
        out << user.velkariCode();
    return out;
}

// Takes what follows the first space of a logged request and keeps its decoded query: "GET
// /api/mobile/users/search?q=Ali" becomes "q=Ali". The result is in the order of the proxy's log
// and covers the rig's whole life.
QStringList searchesSent(const SearchRig &rig)
{
    QStringList out;
    for (const QString &request : rig.fx.proxy->requests())
        if (request.startsWith(kSearch))
            out << QUrl(request.section(QLatin1Char(' '), 1)).query(QUrl::FullyDecoded);
    return out;
}

// Both flags are needed: searchPending covers the delay before a request goes out, searching
// covers the request itself. A timeout is recorded as a failure but returns only from this helper,
// not from the calling test.
void waitIdle(SearchRig &rig)
{
    QTRY_VERIFY_WITH_TIMEOUT(!rig.state.searchPending() && !rig.state.searching(), 10000);
}

} // namespace

class SearchPageTest : public QObject {
    Q_OBJECT

    Account m_me;
    Account m_ali;
    Account m_alize;

    // Ada is the one signed in. The other two names share their first three letters, so "Ali"
    // finds both users, while "Alic" and "Alize" find one each.
    void populate(SearchRig &rig)
    {
        m_me = rig.fx.createUser(QStringLiteral("Ada"));
        m_ali = rig.fx.createUser(QStringLiteral("Alican"));
        m_alize = rig.fx.createUser(QStringLiteral("Alize"));
        rig.signIn(m_me);
    }

private slots:
    void burstOfKeysSendsOneSearch()
    {
        SearchRig rig;
        populate(rig);
        QCOMPARE(SearchPageState::kSearchDelayMs, 320);
        // These calls run without returning to the event loop, so no delay can run out between
        // them and only the last text is left to search for.
        for (const QString &text :
             {QStringLiteral("A"), QStringLiteral("Al"), QStringLiteral("Ali"), QStringLiteral("Alic")})
            rig.state.setQuery(text);
        QVERIFY(rig.state.searchPending());
        QVERIFY(!rig.state.searching());
        waitIdle(rig);
        QCOMPARE(searchesSent(rig), QStringList{QStringLiteral("q=Alic")});
        QCOMPARE(codes(*rig.state.results()), QStringList{m_ali.code});
        QVERIFY(rig.prompts.snacks.isEmpty());
    }

    // The first and last rows are six characters long as typed but two and none once trimmed, so
    // they show that outer spaces do not count towards the length.
    void shortTextSendsNothingAndEmptiesTheList_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("two with spaces") << QStringLiteral("  ab  ");
        QTest::newRow("empty") << QString();
        QTest::newRow("spaces") << QStringLiteral("      ");
    }
    void shortTextSendsNothingAndEmptiesTheList()
    {
        QFETCH(QString, text);
        SearchRig rig;
        populate(rig);
        // Fills the list first; otherwise the check for an empty list would pass without the short
        // text doing anything.
        rig.state.setQuery(QStringLiteral("Ali"));
        waitIdle(rig);
        QCOMPARE(rig.state.results()->count(), 2);
        rig.state.setQuery(text);
        QTRY_COMPARE(rig.state.results()->count(), 0);
        waitIdle(rig);
        // The one request is the "Ali" search above.
        QCOMPARE(searchesSent(rig).size(), 1);
    }

    void olderSlowAnswerIsDropped()
    {
        SearchRig rig;
        populate(rig);
        // The answer for "Ali" is held back until "Alize" has been answered.
        rig.fx.proxy->holdMatching(kSearch + QStringLiteral("?q=Ali"));
        rig.state.setQuery(QStringLiteral("Ali"));
        // The request must have reached the proxy before the hold is changed below, or it would be
        // let through with the later ones.
        QTRY_COMPARE(searchesSent(rig).size(), 1);
        QVERIFY(rig.state.searching());
        // Later requests pass (their own connection; the held one stays held).
        rig.fx.proxy->holdMatching(QStringLiteral("nothing"));
        rig.state.setQuery(QStringLiteral("Alize"));
        QTRY_COMPARE_WITH_TIMEOUT(codes(*rig.state.results()), QStringList{m_alize.code}, 10000);
        QVERIFY(!rig.state.searching());
        rig.fx.proxy->release();
        // The late answer for "Ali" (both users) arrives and is not applied.
        QTest::qWait(500);
        // Nothing visible marks a dropped answer, hence the fixed wait before this check: compared
        // at once, the list would look right even if the late answer were applied a moment later.
        QCOMPARE(codes(*rig.state.results()), QStringList{m_alize.code});
        QCOMPARE(searchesSent(rig), (QStringList{QStringLiteral("q=Ali"), QStringLiteral("q=Alize")}));
        QVERIFY(!rig.state.searching());
    }

    void shortTextEndsTheProgressOfARunningSearch()
    {
        SearchRig rig;
        populate(rig);
        rig.fx.proxy->holdMatching(kSearch);
        rig.state.setQuery(QStringLiteral("Ali"));
        QTRY_VERIFY(rig.state.searching());
        rig.state.setQuery(QStringLiteral("Al"));
        QTRY_VERIFY(!rig.state.searchPending());
        // The answer is still held here, so only the short text can have ended the progress.
        QVERIFY(!rig.state.searching());
        rig.fx.proxy->release();
        QTest::qWait(300);
        QVERIFY(!rig.state.searching());
        // The released answer names two users; a count of 0 shows it was not applied.
        QCOMPARE(rig.state.results()->count(), 0);
    }

    void friendToggleFlipsAndSearchesAgain()
    {
        SearchRig rig;
        populate(rig);
        rig.state.setQuery(QStringLiteral("Alican"));
        waitIdle(rig);
        QCOMPARE(codes(*rig.state.results()), QStringList{m_ali.code});
        QVERIFY(!rig.state.results()->at(0).isFriend());
        // Taken before the toggle, so the later check counts just the dashboard load that the
        // toggle causes.
        const int dashboards = rig.requests(QStringLiteral("GET /api/mobile/chats"));
        QSignalSpy changed(rig.state.results(), &QAbstractItemModel::dataChanged);

        run(rig.state.toggleFriendFlow(m_ali.code));
        // Flipped at once, before the new search answers.
        QVERIFY(rig.prompts.snacks.isEmpty());
        QVERIFY(rig.state.results()->at(0).isFriend());
        QVERIFY(rig.state.searchPending());
        waitIdle(rig);
        QCOMPARE(searchesSent(rig).size(), 2);
        // The list now holds the server's answer, which has to agree with the early flip.
        QVERIFY(rig.state.results()->at(0).isFriend());
        QTRY_COMPARE(rig.requests(QStringLiteral("GET /api/mobile/chats")), dashboards + 1);

        // And back.
        run(rig.state.toggleFriendFlow(m_ali.code));
        QVERIFY(!rig.state.results()->at(0).isFriend());
        waitIdle(rig);
        QVERIFY(!rig.state.results()->at(0).isFriend());
        QVERIFY(rig.prompts.snacks.isEmpty());
    }

    void failedSearchKeepsTheResults()
    {
        SearchRig rig;
        populate(rig);
        rig.state.setQuery(QStringLiteral("Ali"));
        waitIdle(rig);
        QCOMPARE(rig.state.results()->count(), 2);
        rig.fx.proxy->shutDown();
        rig.state.setQuery(QStringLiteral("Alize"));
        QTRY_COMPARE_WITH_TIMEOUT(rig.prompts.snacks.size(), 1, 15000);
        QVERIFY(rig.prompts.lastSnack().isError);
        // Still the two users found for "Ali": the failed search for "Alize" neither empties nor
        // narrows the list.
        QCOMPARE(rig.state.results()->count(), 2);
        QTRY_VERIFY(!rig.state.searching());
    }
};

QTEST_GUILESS_MAIN(SearchPageTest)
#include "test_search_page.moc"
