// Switching conversations in the two-pane home shell (1600 × 1000): a click on
// another conversation in the list to the first frame that shows its
// messages, served by the development server (on its own thread). Two
// partners of 50 messages each are opened in turn; the first visit of each
// and the later visits (the page's types, the pictures and the scroll place
// already at hand; the messages asked of the server again) are reported
// apart, beside the floor of the conversation benchmark: a plain ListView
// handed as many one-line rows. Figures are printed, never judged.
#include "bench_app.h"
#include "bench_server.h"
#include "conversation_state.h"
#include "floor_list.h"
#include "frame_probe.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QNetworkReply>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <cstdio>

using namespace velkari;
using namespace velkari::bench;

namespace {

// Ties three things together: the messages seeded per partner, the rows handed to the floor list,
// and the count measureApp waits for. If a conversation's model never reached this many rows, the
// wait would time out and the run would abort.
constexpr int kPage = 50;
constexpr int kWidth = 1600;
constexpr int kHeight = 1000;
// Runs 0 and 1 are the first visits, one per partner; runs 2 to 11 give ten later visits, five per
// partner. The floor takes all twelve.
constexpr int kSwitches = 12;
const char kEmail[] = "bench@velkari.test";
const char kPassword[] = "Bench-sifre-1";

struct Seed {
    // In seeding order; measureApp matches these against the contacts the client has loaded.
    QStringList partnerCodes;
};

// Two partners, each with 50 messages with the bench user, alternating.
Seed seed(BenchServer &server)
{
    Seed s;
    const qint64 me = server.createUser(QLatin1String(kEmail), QLatin1String(kPassword), QStringLiteral("Bench")).id;
    // Both conversations end in the past. Messages are a minute apart, partner 0 on minutes 0 to
    // 49 and partner 1 on 50 to 99, so the newest (1 * 50 + 49 = 99) falls one minute before now.
    const qint64 start = QDateTime::currentMSecsSinceEpoch() - qint64(2 * kPage) * 60000;
    QList<QVariantList> rows;
    for (int p = 0; p < 2; ++p) {
        const auto partner = server.createUser(QStringLiteral("partner%1@velkari.test").arg(p),
                                               QStringLiteral("Partner-sifre-1"), QStringLiteral("Kişi %1").arg(p));
        s.partnerCodes << partner.velkariCode;
        for (int i = 0; i < kPage; ++i) {
            const bool mine = i % 2 == 0;
            // Values are bound by position, so their order must follow the column list below. The
            // five empty QVariants become NULL in the file columns, leaving plain text messages.
            rows.append({mine ? me : partner.id, mine ? partner.id : me,
                         QStringLiteral("Mesaj %1: bugün ne yapıyoruz, akşam görüşelim mi?").arg(i), QVariant(),
                         QVariant(), QVariant(), QVariant(), QVariant(), start + qint64(p * kPage + i) * 60000});
        }
    }
    server.execRows(
        QStringLiteral("INSERT INTO messages (sender_id, receiver_id, content, stored_file, "
                       "original_file_name, content_type, file_size, file_type, sent_at) VALUES (?, ?, ?, ?, "
                       "?, ?, ?, ?, ?)"),
        rows);
    return s;
}

double ms(qint64 fromNs, qint64 toNs)
{
    // Dividing by a double keeps the fraction: 16,700,000 ns gives 16.7 ms.
    return (toNs - fromNs) / 1e6;
}

QList<double> measureFloor()
{
    QList<double> frames;
    FloorList floor(kWidth / 2, kHeight);
    FrameProbe probe(floor.window());
    probe.setContinuous(true);
    // Lets the window show its first frame before any timing, so its start-up is not counted.
    probe.waitFrameAfter(probe.mark());
    for (int run = 0; run < kSwitches; ++run) {
        // The emptied list has to reach the screen before the clock starts; otherwise clearing and
        // filling could fall into one frame.
        floor.model().setStringList({});
        probe.waitFrameAfter(probe.mark());
        const qint64 start = FrameProbe::nowNs();
        floor.model().setStringList(FloorList::rows(kPage, run * kPage));
        // The mark is taken after the model changed, so a frame numbered above it must show the
        // new rows.
        const FrameProbe::Frame frame = probe.waitFrameAfter(probe.mark());
        frames << ms(start, frame.swappedNs);
    }
    return frames;
}

// The first two lists are times to the frame, split by visit. The other three get one value per
// later visit, in step with `again`.
struct Figures {
    QList<double> first, again;
    // Where a later visit goes: the page built, the answer in, the rows applied.
    QList<double> built, answered, applied;
};

Figures measureApp(BenchServer &server, const Seed &seed)
{
    Figures f;
    BenchApp app(server.baseUrl());
    app.window()->resize(kWidth, kHeight);
    FrameProbe probe(app.window());
    app.signIn(QLatin1String(kEmail), QLatin1String(kPassword));
    QList<AppUser> partners;
    for (const QString &code : seed.partnerCodes)
        for (const AppUser &contact : app.controller()->dashboard().contacts())
            if (contact.velkariCode() == code)
                partners << contact;
    // Also stops the run if a code matched more than one contact. The outer loop goes by code, so
    // the partners keep their seeding order.
    if (partners.size() != 2)
        qFatal("the partners are not among the contacts");
    QObject *gate = app.root()->property("gate").value<QObject *>();
    QObject *shell = gate ? gate->property("currentScreen").value<QObject *>() : nullptr;
    if (!shell || !spinUntil([&] { return shell->property("twoPane").toBool(); }, 10000))
        qFatal("the home shell shows no two panes");
    qint64 answerNs = -1;
    // Opening a conversation also involves other replies; only direct chat paths count, without
    // the read receipts. A later match overwrites an earlier one.
    app.onAnswer([&](QNetworkReply *reply) {
        if (reply->url().path().contains(QLatin1String("/chats/direct/"))
            && !reply->url().path().endsWith(QLatin1String("/read")))
            answerNs = FrameProbe::nowNs();
    });
    probe.setContinuous(true);
    probe.waitFrameAfter(probe.mark());

    const QVariant url = QUrl(QStringLiteral("qrc:/qt/qml/Velkari/chat/DirectChatPage.qml"));
    for (int run = 0; run < kSwitches; ++run) {
        const AppUser &partner = partners.at(run % 2);
        probe.waitFrameAfter(probe.mark());
        // Clears the previous run's time, so an old answer is not taken for this one's.
        answerNs = -1;
        const qint64 start = FrameProbe::nowNs();
        QVariant opened;
        const QVariant properties = QVariantMap{{QStringLiteral("user"), QVariant::fromValue(partner)}};
        // What a click on the row runs (Navigation finds the shell around the row).
        QMetaObject::invokeMethod(shell, "openConversation", Q_RETURN_ARG(QVariant, opened), Q_ARG(QVariant, url),
                                  Q_ARG(QVariant, properties));
        // The invocation runs directly on this thread and has returned, so this marks the end of
        // the synchronous part of opening the page.
        const qint64 builtNs = FrameProbe::nowNs();
        QPointer<QObject> page = opened.value<QObject *>();
        if (!page)
            qFatal("the conversation did not open");
        auto *state = page->property("chatState").value<ConversationState *>();
        quint64 appliedMark = 0;
        qint64 appliedNs = -1;
        // Connected before spinUntil runs the event loop, in which the reply is handled. If the
        // count changes several times, the last change before the wait ends is kept.
        const auto count = QObject::connect(state->messages(), &ChatMessageModel::countChanged, state, [&] {
            appliedMark = probe.mark();
            appliedNs = FrameProbe::nowNs();
        });
        if (!spinUntil([&] { return state->messages()->count() >= kPage; }))
            qFatal("the messages did not arrive");
        // The lambda holds references to locals of this pass of the loop, so it must not outlive
        // them.
        QObject::disconnect(count);
        const FrameProbe::Frame frame = probe.waitFrameAfter(appliedMark);
        (run < 2 ? f.first : f.again) << ms(start, frame.swappedNs);
        if (run >= 2) {
            // All three count from the click, not from the stage before: built at 5 ms and applied
            // at 20 ms means 15 ms lay between them.
            f.built << ms(start, builtNs);
            f.answered << ms(start, answerNs);
            f.applied << ms(start, appliedNs);
        }
    }
    probe.setContinuous(false);
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    BenchServer server;
    const Seed s = seed(server);
    // Has to come after seeding, which creates users on the server's thread, and before
    // measureApp, which reads baseUrl() when it builds the client.
    server.serveFromOwnProcess();

    const QList<double> floor = measureFloor();
    const Figures app = measureApp(server, s);

    std::printf("switching between two conversations of %d messages in the two-pane shell (%d × %d), %d switches, "
                "beside a plain ListView handed %d one-line rows\n",
                kPage, kWidth, kHeight, kSwitches, kPage);
    // Rests on two samples, one per partner, against a floor of twelve.
    printFigure("click to the first frame with the messages, first visit", medianOf(app.first), medianOf(floor));
    printFigure("click to the first frame with the messages, visited before", medianOf(app.again), medianOf(floor));
    std::printf("  visited before: 95th percentile %.2f ms, slowest %.2f ms\n", spreadOf(app.again).p95,
                spreadOf(app.again).max);
    // Each median is taken on its own, so the four figures need not come from the same run.
    std::printf("  visited before, from the click: page built %.2f ms, answer in %.2f ms, rows applied %.2f ms, "
                "frame %.2f ms\n",
                medianOf(app.built), medianOf(app.answered), medianOf(app.applied), medianOf(app.again));
    return 0;
}
