// Figures for a direct conversation in the real chat page of the application's
// root view, served by the development server (on its own thread), each beside
// the same figure for a plain ListView of as many one-line text rows measured
// in the same run:
//   1. opening a conversation of 50 messages with 10 pictures: to the first
//      frame with the messages, and to the frame with every picture in view;
//   2. paging back ("Daha eski") until 2,000 messages are loaded: time per
//      page, frames meanwhile, memory;
//   3. frame times while moving from the newest message to the oldest;
//   4. a silent reload of an unchanged page: the longest frame meanwhile.
// Figures are printed, never judged.
#include "bench_app.h"
#include "bench_server.h"
#include "conversation_state.h"
#include "floor_list.h"
#include "frame_probe.h"
#include "models/ignore_future.h"
#include "list_flick.h"
#include "network_picture.h"
#include "task_runner.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QNetworkReply>
#include <QPainter>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <cstdio>

using namespace velkari;
using namespace velkari::bench;

namespace {

constexpr int kMessages = 2000;
// The opening waits for at least this many messages, so it must not exceed what the chat page
// loads first. kMessages is a multiple of it, which lets paging end exactly on 2,000.
constexpr int kPage = 50;
// Must divide kPage: 50 / 10 puts a picture at every fifth message.
constexpr int kPictures = 10;
constexpr int kWidth = 1180;
constexpr int kHeight = 780;
constexpr int kOpenRuns = 3;
constexpr int kReloadRuns = 10;
constexpr int kRowsPerFrame = 10;
const char kEmail[] = "bench@velkari.test";
const char kPassword[] = "Bench-sifre-1";
const char kPictureName[] = "benchpicture0000000001";

// What measureApp needs from the seeding; the partner is found again among the contacts by
// partnerCode.
struct Seed {
    qint64 me = 0;
    qint64 partner = 0;
    QString partnerCode;
};

// 2,000 messages between the two, alternating; every fifth of the newest 50 is a picture.
Seed seed(BenchServer &server)
{
    Seed s;
    s.me = server.createUser(QLatin1String(kEmail), QLatin1String(kPassword), QStringLiteral("Bench")).id;
    const auto partner = server.createUser(QStringLiteral("bora@velkari.test"), QStringLiteral("Bora-sifre-1"),
                                           QStringLiteral("Bora"));
    s.partner = partner.id;
    s.partnerCode = partner.velkariCode;

    // One JPEG stands behind all ten picture messages; only the original file names differ. The
    // image starts uninitialised, and the gradient fills the whole of it.
    QImage picture(1600, 1200, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, 1600, 1200);
    gradient.setColorAt(0, QColor(0x20, 0x60, 0xa0));
    gradient.setColorAt(1, QColor(0xe0, 0x90, 0x30));
    painter.fillRect(picture.rect(), gradient);
    // The painter has to let go of the image before it is saved.
    painter.end();
    // QImage::save creates no directories, so "files" must already exist in the server's data
    // directory.
    const QString path = QDir(server.dataDir()).filePath(QStringLiteral("files/") + QLatin1String(kPictureName));
    if (!picture.save(path, "JPEG", 85))
        qFatal("could not write the picture");
    const qint64 size = QFileInfo(path).size();

    // Messages lie one minute apart, so index order is time order. The last one, 1999, falls one
    // minute before now and none lies in the future.
    const qint64 start = QDateTime::currentMSecsSinceEpoch() - qint64(kMessages) * 60000;
    QList<QVariantList> rows;
    for (int i = 0; i < kMessages; ++i) {
        const bool mine = i % 2 == 0;
        // Counted back from the newest: 1999, 1994 and so on down to 1954 are pictures, ten in
        // all, and the older pages hold text only.
        const bool image = i >= kMessages - kPage && (kMessages - 1 - i) % (kPage / kPictures) == 0;
        // The values follow the column order of the INSERT below. A picture has null content, and
        // a text message has null in the five file columns.
        rows.append(
            {mine ? s.me : s.partner, mine ? s.partner : s.me,
             image ? QVariant() : QVariant(QStringLiteral("Mesaj %1: bugün ne yapıyoruz, akşam görüşelim mi?").arg(i)),
             image ? QVariant(QLatin1String(kPictureName)) : QVariant(),
             image ? QVariant(QStringLiteral("foto-%1.jpg").arg(i)) : QVariant(),
             image ? QVariant(QStringLiteral("image/jpeg")) : QVariant(), image ? QVariant(size) : QVariant(),
             image ? QVariant(QStringLiteral("image")) : QVariant(), start + qint64(i) * 60000});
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
    return (toNs - fromNs) / 1e6;
}

// Longest stretch without a new frame between the two times. The first stretch counts from fromNs,
// not from the frame before it: with a start at 0 and frames at 4, 21 and 40 ms the gaps are 4, 17
// and 19, so the result is 19. With no frame in the range the whole interval is returned.
double longestGap(FrameProbe &probe, qint64 fromNs, qint64 untilNs)
{
    QList<FrameProbe::Frame> frames;
    for (const FrameProbe::Frame &frame : probe.framesSince(fromNs))
        if (frame.swappedNs <= untilNs)
            frames.append(frame);
    double longest = frames.isEmpty() ? ms(fromNs, untilNs) : ms(fromNs, frames.first().swappedNs);
    for (double gap : frameGapsMs(frames))
        longest = std::max(longest, gap);
    return longest;
}

// Filled once by measureFloor and once by measureApp, so that main can print them side by side.
// The floor leaves the picture, reload and opening-stage fields at their defaults, as it has no
// such steps.
struct Figures {
    QList<double> openFrame; // to the first frame with the messages
    QList<double> openApplied;
    // Where the opening goes: the page built, the answer in, the rows applied, the frame drawn.
    QList<double> openPushed, openAnswered, openAppliedAt;
    double picturesCold = -1; // first open, to the frame with every picture in view
    QList<double> picturesWarm;
    QList<double> pageApplied, pageFrame, pageLongest;
    long rssBeforeKb = 0, rssAfterKb = 0;
    Spread flick;
    int flickEndRow = -1; // the row in the middle after the flick
    QList<double> reloadLongest;
};

// Takes the same steps as measureApp on a plain list with no network. The moment the rows are
// handed to the model stands in for the arrival of the answer.
Figures measureFloor()
{
    Figures f;
    FloorList floor(kWidth, kHeight);
    FrameProbe probe(floor.window());
    probe.setContinuous(true);
    probe.waitFrameAfter(probe.mark());
    for (int run = 0; run < kOpenRuns; ++run) {
        floor.model().setStringList({});
        // A frame with the empty list goes out first, so each run fills an empty view and not the
        // rows of the run before.
        probe.waitFrameAfter(probe.mark());
        const qint64 start = FrameProbe::nowNs();
        floor.model().setStringList(FloorList::rows(kPage, kMessages - kPage));
        const qint64 applied = FrameProbe::nowNs();
        // The mark is taken after the rows are set, so a frame from before the change cannot end
        // the measurement.
        const FrameProbe::Frame frame = probe.waitFrameAfter(probe.mark());
        f.openApplied << ms(start, applied);
        f.openFrame << ms(start, frame.swappedNs);
    }
    f.rssBeforeKb = residentKb();
    // Goes from 50 to 1,950 loaded rows in 39 rounds. The second argument of rows() falls from
    // 1900 to 0 as the older blocks are added.
    for (int loaded = kPage; loaded < kMessages; loaded += kPage) {
        // The top of a ListView is at originY, which can move away from 0 when rows are inserted
        // above, so contentY is set from it each time.
        floor.list()->setProperty("contentY", floor.list()->property("originY"));
        probe.waitFrameAfter(probe.mark());
        const qint64 start = FrameProbe::nowNs();
        const QStringList older = FloorList::rows(kPage, kMessages - loaded - kPage);
        // One insertion of 50 blank rows, then a separate change for each text. Both parts count
        // towards the applied time.
        floor.model().insertRows(0, kPage);
        for (int i = 0; i < kPage; ++i)
            floor.model().setData(floor.model().index(i), older.at(i));
        const qint64 applied = FrameProbe::nowNs();
        const FrameProbe::Frame frame = probe.waitFrameAfter(probe.mark());
        f.pageApplied << ms(start, applied);
        f.pageFrame << ms(start, frame.swappedNs);
        f.pageLongest << longestGap(probe, start, frame.swappedNs);
    }
    f.rssAfterKb = residentKb();
    // Switched off before the flick here and in measureApp, so both flicks run under the same
    // probe setting.
    probe.setContinuous(false);
    // 2000 / 10 gives 200 steps from the bottom to the top. The middle row is read afterwards to
    // show how far the list really got.
    f.flick = spreadOf(frameGapsMs(flickThrough(floor.list(), probe, kMessages / kRowsPerFrame, FlickDirection::Up)));
    f.flickEndRow = middleRow(floor.list());
    return f;
}

// Every picture the view holds has been decoded and shown (or given up on:
// counted in `failed`).
// Delegates are children of the view's items, not always of its objects.
void collectPictures(QQuickItem *item, QList<NetworkPicture *> *out)
{
    if (auto *picture = qobject_cast<NetworkPicture *>(item))
        out->append(picture);
    for (QQuickItem *child : item->childItems())
        collectPictures(child, out);
}

// Polled by spinUntil until no picture is waiting. A failed picture does not count as waiting, so
// one broken file cannot hold up the run; the caller reports it instead. The page must be a
// QQuickItem, because collectPictures uses the cast result unchecked.
bool picturesShown(QObject *page, int *failed, int *waiting)
{
    QList<NetworkPicture *> pictures;
    collectPictures(qobject_cast<QQuickItem *>(page), &pictures);
    int wanted = 0;
    *failed = 0;
    *waiting = 0;
    for (NetworkPicture *picture : pictures) {
        // An item without a source has nothing to load and would otherwise keep the count of
        // waiting pictures above zero.
        if (picture->source().isEmpty())
            continue;
        ++wanted;
        if (picture->status() == NetworkPicture::Error)
            ++*failed;
        else if (picture->status() != NetworkPicture::Ready)
            ++*waiting;
    }
    // Before the delegates exist there is nothing to wait for either, so at least one wanted
    // picture is required.
    return wanted > 0 && *waiting == 0;
}

// The steps build on each other: the page from the last opening stays open with 50 messages, is
// paged back to 2,000, reloaded, and only then flicked through.
Figures measureApp(BenchServer &server, const Seed &seed)
{
    Figures f;
    BenchApp app(server.baseUrl());
    app.window()->resize(kWidth, kHeight);
    FrameProbe probe(app.window());
    app.signIn(QLatin1String(kEmail), QLatin1String(kPassword));
    AppUser partner;
    const ChatDashboard dashboard = app.controller()->dashboard();
    for (const AppUser &contact : dashboard.contacts())
        if (contact.velkariCode() == seed.partnerCode)
            partner = contact;
    // A default AppUser has id 0, which here means that the loop found no match.
    if (partner.id() == 0)
        qFatal("the partner is not among the contacts");

    qint64 answerNs = -1;
    // Notes when the latest answer for this conversation came in. The "/read" request shares the
    // path and is left out, as it would overwrite the time of the messages. Openings and older
    // pages both rely on it, so answerNs is reset before each.
    app.onAnswer([&](QNetworkReply *reply) {
        if (reply->url().path().contains(QLatin1String("/chats/direct/"))
            && !reply->url().path().endsWith(QLatin1String("/read")))
            answerNs = FrameProbe::nowNs();
    });
    probe.setContinuous(true);
    probe.waitFrameAfter(probe.mark());

    // Turns null when the page is destroyed, which is how the next run sees that popPage has
    // really removed the old one.
    QPointer<QObject> page;
    ConversationState *state = nullptr;
    for (int run = 0; run < kOpenRuns; ++run) {
        if (page) {
            QMetaObject::invokeMethod(app.root(), "popPage");
            spinUntil([&] { return page == nullptr; }, 10000);
            probe.waitFrameAfter(probe.mark());
        }
        answerNs = -1;
        const qint64 start = FrameProbe::nowNs();
        QVariant pushed;
        const QVariant url = QUrl(QStringLiteral("qrc:/qt/qml/Velkari/chat/DirectChatPage.qml"));
        // As Navigation pushes a page: with the window's controller.
        const QVariant properties = QVariantMap{{QStringLiteral("user"), QVariant::fromValue(partner)},
                                                {QStringLiteral("controller"), QVariant::fromValue(app.controller())}};
        QMetaObject::invokeMethod(app.root(), "pushPage", Q_RETURN_ARG(QVariant, pushed), Q_ARG(QVariant, url),
                                  Q_ARG(QVariant, properties));
        // invokeMethod returns once pushPage has run, so this time covers building the page
        // without waiting for the answer.
        const qint64 pushedNs = FrameProbe::nowNs();
        page = pushed.value<QObject *>();
        if (!page)
            qFatal("the chat page did not open");
        state = page->property("chatState").value<ConversationState *>();
        qint64 appliedNs = -1;
        quint64 appliedMark = 0;
        // Connected before spinUntil lets the event loop deliver the answer. If the count changes
        // more than once, the last change sets the time and the mark.
        const auto count = QObject::connect(state->messages(), &ChatMessageModel::countChanged, state, [&] {
            appliedNs = FrameProbe::nowNs();
            appliedMark = probe.mark();
        });
        if (!spinUntil([&] { return state->messages()->count() >= kPage; }))
            qFatal("the messages did not arrive");
        // The handler writes to locals of this run by reference, so it must be gone before they
        // are.
        QObject::disconnect(count);
        // The mark comes from the handler, so the frame is counted from the change itself and not
        // from the moment spinUntil returned.
        const FrameProbe::Frame frame = probe.waitFrameAfter(appliedMark);
        f.openFrame << ms(start, frame.swappedNs);
        f.openApplied << ms(answerNs, appliedNs);
        f.openPushed << ms(start, pushedNs);
        f.openAnswered << ms(start, answerNs);
        f.openAppliedAt << ms(start, appliedNs);
        int failed = 0, waiting = 0;
        if (!spinUntil([&] { return picturesShown(page, &failed, &waiting); }, 60000))
            qFatal("the pictures did not show (%d waiting, %d failed)", waiting, failed);
        if (failed > 0)
            std::fprintf(stderr, "%d pictures failed to load\n", failed);
        // Ready pictures still have to be drawn, so one more frame is awaited.
        const FrameProbe::Frame pictures = probe.waitFrameAfter(probe.mark());
        // The first opening is kept apart because later ones can find the pictures cached; three
        // runs give one cold and two warm figures.
        if (run == 0)
            f.picturesCold = ms(start, pictures.swappedNs);
        else
            f.picturesWarm << ms(start, pictures.swappedNs);
    }

    // Paging back from the top of the list, where "Daha eski" is.
    QObject *messageList = page->property("messageList").value<QObject *>();
    auto *view = messageList->property("view").value<QQuickItem *>();
    f.rssBeforeKb = residentKb();
    while (state->messages()->count() < kMessages) {
        view->setProperty("contentY", view->property("originY"));
        // Older messages can be asked for only when the state offers them, so each round waits for
        // that before its clock starts.
        if (!spinUntil([&] { return state->canLoadMore(); }, 30000))
            qFatal("no more pages offered at %d", state->messages()->count());
        probe.waitFrameAfter(probe.mark());
        const int before = state->messages()->count();
        answerNs = -1;
        qint64 appliedNs = -1;
        quint64 appliedMark = 0;
        const auto inserted = QObject::connect(state->messages(), &ChatMessageModel::rowsInserted, state, [&] {
            appliedNs = FrameProbe::nowNs();
            appliedMark = probe.mark();
        });
        // The task itself is not awaited; the wait below watches the model, so the page is timed
        // at the insertion and not at the end of the task.
        ignoreFuture(state->loadOlder(), QStringLiteral("Bench page skipped"));
        if (!spinUntil([&] { return state->messages()->count() > before && appliedNs > 0; }))
            qFatal("the older page did not arrive");
        QObject::disconnect(inserted);
        const FrameProbe::Frame frame = probe.waitFrameAfter(appliedMark);
        // Both paging times start at the answer, which keeps the server's work out of the
        // comparison with the floor.
        f.pageApplied << ms(answerNs, appliedNs);
        f.pageFrame << ms(answerNs, frame.swappedNs);
        f.pageLongest << longestGap(probe, answerNs, frame.swappedNs);
    }
    f.rssAfterKb = residentKb();

    // A silent reload that brings the same newest page.
    for (int run = 0; run < kReloadRuns; ++run) {
        probe.waitFrameAfter(probe.mark());
        // Unlike paging, this span starts before the request, so the longest gap also covers
        // frames drawn while the answer is awaited.
        const qint64 start = FrameProbe::nowNs();
        test::runTask(state->load(true));
        const FrameProbe::Frame frame = probe.waitFrameAfter(probe.mark());
        f.reloadLongest << longestGap(probe, start, frame.swappedNs);
    }
    probe.setContinuous(false);

    f.flick = spreadOf(frameGapsMs(flickThrough(view, probe, kMessages / kRowsPerFrame, FlickDirection::Up)));
    f.flickEndRow = middleRow(view);
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    BenchServer server;
    const Seed s = seed(server);
    // The messages are written before this call; afterwards measureApp uses the server object only
    // for its address.
    server.serveFromOwnProcess();

    // The floor's window is gone again when measureFloor returns, so the two lists are never on
    // screen together.
    const Figures floor = measureFloor();
    const Figures app = measureApp(server, s);

    std::printf("direct conversation of %d messages (%d pictures among the newest %d), beside a plain ListView of as "
                "many one-line rows\n",
                kMessages, kPictures, kPage);
    std::printf("opening (median of %d; the floor: %d rows handed to its model):\n", kOpenRuns, kPage);
    printFigure("open to the first frame with the messages", medianOf(app.openFrame), medianOf(floor.openFrame));
    printFigure("answer to rows applied", medianOf(app.openApplied), medianOf(floor.openApplied));
    std::printf("  from the start: page built %.2f ms, answer in %.2f ms, rows applied %.2f ms, frame %.2f ms\n",
                medianOf(app.openPushed), medianOf(app.openAnswered), medianOf(app.openAppliedAt),
                medianOf(app.openFrame));
    std::printf("  open to the frame with every picture in view: first open %.2f ms, opened again (cached) %.2f ms\n",
                app.picturesCold, medianOf(app.picturesWarm));
    std::printf("paging back to %d messages, %d pages (the floor: %d rows inserted at the top):\n", kMessages,
                int(app.pageFrame.size()), kPage);
    printFigure("answer to page applied (median)", medianOf(app.pageApplied), medianOf(floor.pageApplied));
    // The median hides a single slow page, so the worst of the 39 is printed as well.
    printFigure("answer to page applied (longest)", spreadOf(app.pageApplied).max, spreadOf(floor.pageApplied).max);
    printFigure("answer to the frame showing it (median)", medianOf(app.pageFrame), medianOf(floor.pageFrame));
    printFigure("longest frame meanwhile (median over pages)", medianOf(app.pageLongest), medianOf(floor.pageLongest));
    printFigure("longest frame meanwhile (worst page)", spreadOf(app.pageLongest).max, spreadOf(floor.pageLongest).max);
    // Growth between the first page and the last, from KB to MB: 20480 KB prints as 20.0. Only the
    // difference is shown, because the process already holds other memory before paging.
    std::printf("  resident memory grown by paging: %.1f MB   floor %.1f MB\n",
                (app.rssAfterKb - app.rssBeforeKb) / 1024.0, (floor.rssAfterKb - floor.rssBeforeKb) / 1024.0);
    std::printf("silent reload of the unchanged newest page (%d runs): longest frame meanwhile median %.2f ms, worst "
                "%.2f ms\n",
                kReloadRuns, medianOf(app.reloadLongest), spreadOf(app.reloadLongest).max);
    std::printf("moving from the newest message to the oldest, %d rows per frame:\n", kRowsPerFrame);
    printSpread("frame times", app.flick, floor.flick);
    // A row near 0 means the flick reached the oldest messages; a much higher one means that the
    // frame times cover only part of the list.
    std::printf("    row in the middle at the end: %d   floor %d\n", app.flickEndRow, floor.flickEndRow);
    return 0;
}
