// Figures for the development server on loopback, server and clients in one process:
//   1. messages per second sent through the REST API (multipart POST messages),
//      one request at a time and with 8 in flight;
//   2. events per second fanned out through the hub: group messages sent over REST,
//      each delivered as NewMessageNotification to every other member's connection.
// Counts are fixed, so the run stops by itself.
#include "dev_server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>
#include <cstdio>
#include <functional>
#include <memory>

using velkari::devserver::DevServer;

namespace {

constexpr int kRestMessages = 400;
constexpr int kFanoutMessages = 200;
constexpr int kReceivers = 8;

// All requests share one manager, so connections can be reused between them. It is created on
// first use, which has to come after main has built the QCoreApplication.
QNetworkAccessManager *nam()
{
    static QNetworkAccessManager m;
    return &m;
}

// Keeps this thread's event loop turning while it waits, because replies and sockets make progress
// only through events. A condition that already holds returns true without handling any event;
// false means that the time ran out.
bool waitUntil(const std::function<bool()> &done, int timeoutMs = 60000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        // With a time limit, processEvents handles what is pending and returns without sleeping,
        // so done() is polled again at once. The 50 ms bound how long a steady stream of events
        // can hold up that check.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

// Sends one request and blocks, with events running, until its reply is finished. The body is sent
// for every method, GET included, as {} when empty. An answer that is not a JSON object comes back
// as an empty object, so the callers' chains of value() end in an empty string or 0 instead of
// failing.
QJsonObject call(const QUrl &url, const QByteArray &method, const QByteArray &token, const QByteArray &cookie,
                 const QJsonObject &body, QByteArray *setCookie = nullptr)
{
    QNetworkRequest req(url);
    if (!token.isEmpty())
        req.setRawHeader("authorization", "Bearer " + token);
    if (!cookie.isEmpty())
        req.setRawHeader("cookie", cookie);
    req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    QNetworkReply *reply = nam()->sendCustomRequest(req, method, QJsonDocument(body).toJson());
    waitUntil([reply] { return reply->isFinished(); });
    // Only the name=value pair before the first semicolon is kept, since attributes such as Path
    // do not belong in a Cookie request header. split() returns at least one element, so first()
    // also works when the header is absent.
    if (setCookie)
        *setCookie = reply->rawHeader("set-cookie").split(';').first();
    const QJsonObject json = QJsonDocument::fromJson(reply->readAll()).object();
    reply->deleteLater();
    return json;
}

struct User {
    qint64 id = 0;
    QString code;
    QByteArray token;
};

User signIn(DevServer &server, const QString &email)
{
    User u;
    const auto created
        = server.createUser(email, QStringLiteral("bench-parola-1"), email.section(QLatin1Char('@'), 0, 0));
    u.id = created.id;
    u.code = created.velkariCode;
    const QUrl api = server.baseUrl().resolved(QUrl(QStringLiteral("api/mobile/")));
    QByteArray cookie;
    const QString code = call(api.resolved(QUrl(QStringLiteral("security-code/login"))), "GET", {}, {}, {}, &cookie)
                             .value(QStringLiteral("data"))
                             .toObject()
                             .value(QStringLiteral("code"))
                             .toString();
    u.token = call(api.resolved(QUrl(QStringLiteral("auth/login"))), "POST", {}, cookie,
                   {{QStringLiteral("email"), email},
                    {QStringLiteral("password"), QStringLiteral("bench-parola-1")},
                    {QStringLiteral("securityCode"), code}})
                  .value(QStringLiteral("data"))
                  .toObject()
                  .value(QStringLiteral("accessToken"))
                  .toString()
                  .toLatin1();
    return u;
}

// The field name decides who gets the message: "ReceiverCode" goes with a user's code, "GroupId"
// with a group's number. The caller has to delete the returned reply. The number n makes the texts
// differ from one another.
QNetworkReply *postMessage(const QUrl &api, const User &from, const QByteArray &field, const QByteArray &target, int n)
{
    auto *form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart to;
    to.setHeader(QNetworkRequest::ContentDispositionHeader, "form-data; name=\"" + field + "\"");
    to.setBody(target);
    QHttpPart text;
    text.setHeader(QNetworkRequest::ContentDispositionHeader, "form-data; name=\"Content\"");
    text.setBody("Ölçüm mesajı " + QByteArray::number(n));
    form->append(to);
    form->append(text);
    QNetworkRequest req(api.resolved(QUrl(QStringLiteral("messages"))));
    req.setRawHeader("authorization", "Bearer " + from.token);
    QNetworkReply *reply = nam()->post(req, form);
    // The form must live until the upload has ended, because the manager reads from it. As a child
    // of the reply it is freed together with it.
    form->setParent(reply);
    return reply;
}

// Sends `count` messages with at most `inFlight` requests open; gives messages per second.
double sendMessages(const QUrl &api, const User &from, const QByteArray &field, const QByteArray &target, int count,
                    int inFlight, int *failures)
{
    int started = 0, finished = 0;
    *failures = 0;
    QElapsedTimer t;
    t.start();
    // Starts one request, and each finished request calls this again, so the number open never
    // grows beyond the calls that primed it. With count 400 and inFlight 8, eight start at once,
    // each completion starts one more, and after the 400th the calls return at once while the last
    // ones drain.
    std::function<void()> next = [&] {
        if (started >= count)
            return;
        QNetworkReply *reply = postMessage(api, from, field, target, started++);
        QObject::connect(reply, &QNetworkReply::finished, reply, [&, reply] {
            // A request that never got a status reads as 0 and so counts as failed too. Failed
            // requests still add to finished; otherwise the wait below would run until its
            // time-out.
            if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
                ++*failures;
            ++finished;
            reply->deleteLater();
            next();
        });
    };
    for (int i = 0; i < inFlight; ++i)
        next();
    waitUntil([&] { return finished >= count; }, 300000);
    // 400 messages in 2,000 ms give 200 per second. The lower bound of 1 ms prevents a division by
    // zero, and failed requests are part of the rate.
    return finished * 1000.0 / qMax<qint64>(1, t.elapsed());
}

// A minimal hub client: negotiate, WebSocket, handshake, and a counter of one event.
struct HubListener {
    // The socket's handlers capture this, so a listener must stay at one address once connectTo
    // has run.
    std::unique_ptr<QWebSocket> socket = std::make_unique<QWebSocket>();
    bool ready = false;
    int events = 0;

    void connectTo(DevServer &server, const User &user)
    {
        // Negotiation is a POST to the hub path plus /negotiate. It yields a connection token at
        // the top level of the answer, not under "data" as in the REST calls. The WebSocket then
        // passes that token as its id.
        QUrl negotiate = server.hubUrl();
        negotiate.setPath(negotiate.path() + QStringLiteral("/negotiate"));
        negotiate.setQuery(QStringLiteral("negotiateVersion=1"));
        const QString token
            = call(negotiate, "POST", user.token, {}, {}).value(QStringLiteral("connectionToken")).toString();
        QUrl ws = server.hubUrl();
        ws.setScheme(QStringLiteral("ws"));
        ws.setQuery(QStringLiteral("id=") + token);
        QObject::connect(socket.get(), &QWebSocket::connected, socket.get(), [this] {
            // The handshake has to be the first message on the socket. The SignalR JSON protocol
            // ends every record with the character 0x1e.
            socket->sendTextMessage(QStringLiteral("{\"protocol\":\"json\",\"version\":1}\x1e"));
        });
        QObject::connect(socket.get(), &QWebSocket::textMessageReceived, socket.get(), [this](const QString &text) {
            // Until the handshake is accepted, text is only checked for the empty object that
            // means success. A reply that carries an error does not begin with {}, so ready stays
            // false and main's wait runs out.
            if (!ready) {
                ready = text.startsWith(QStringLiteral("{}"));
                return;
            }
            // One frame may hold several records, so occurrences are counted instead of frames: a
            // frame with three notifications adds 3. Searching the text also avoids the cost of
            // parsing JSON in the measuring client.
            events += int(text.count(QStringLiteral("\"NewMessageNotification\"")));
        });
        socket->open(ws);
    }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Declared before the server, so the directory is removed only after the server is destroyed.
    // Each run starts from an empty data directory.
    QTemporaryDir dir;
    DevServer::Options options;
    options.dataDir = dir.path();
    DevServer server(options);
    QString error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "bench_devserver: %s\n", qPrintable(error));
        return 1;
    }
    // The trailing slash matters: resolving "messages" against this URL appends to it, while
    // without the slash it would replace "mobile".
    const QUrl api = server.baseUrl().resolved(QUrl(QStringLiteral("api/mobile/")));
    std::printf("velkari-devserver on loopback (server and clients in one process)\n");

    const User sender = signIn(server, QStringLiteral("sender@bench.test"));
    const User receiver = signIn(server, QStringLiteral("receiver@bench.test"));
    int failures = 0;
    // With one request open, each message waits for the previous answer, so this figure reflects
    // the round trip. The next run keeps eight open and shows what overlapping requests gain.
    double rate = sendMessages(api, sender, "ReceiverCode", receiver.code.toLatin1(), kRestMessages, 1, &failures);
    std::printf("REST direct messages, 1 in flight:  %8.1f messages/s (%d sent, %d failed)\n", rate, kRestMessages,
                failures);
    rate = sendMessages(api, sender, "ReceiverCode", receiver.code.toLatin1(), kRestMessages, 8, &failures);
    std::printf("REST direct messages, 8 in flight:  %8.1f messages/s (%d sent, %d failed)\n", rate, kRestMessages,
                failures);

    // A group of kReceivers + 1 members, each receiver connected to the hub.
    auto *form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart name;
    name.setHeader(QNetworkRequest::ContentDispositionHeader, "form-data; name=\"Name\"");
    name.setBody("Ölçüm");
    form->append(name);
    QNetworkRequest req(api.resolved(QUrl(QStringLiteral("groups"))));
    req.setRawHeader("authorization", "Bearer " + sender.token);
    QNetworkReply *created = nam()->post(req, form);
    form->setParent(created);
    waitUntil([created] { return created->isFinished(); });
    const qint64 group = QJsonDocument::fromJson(created->readAll())
                             .object()
                             .value(QStringLiteral("data"))
                             .toObject()
                             .value(QStringLiteral("id"))
                             .toInteger();
    // Held by pointer, so growth of the vector moves the pointers but not the listeners that their
    // sockets' handlers refer to.
    std::vector<std::unique_ptr<HubListener>> listeners;
    for (int i = 0; i < kReceivers; ++i) {
        const User member = signIn(server, QStringLiteral("member%1@bench.test").arg(i));
        call(api.resolved(QUrl(QStringLiteral("groups/%1/invitations").arg(group))), "POST", sender.token, {},
             {{QStringLiteral("velkariCode"), member.code}});
        // The invitation's id is read back from the member's own chat list. The account is new, so
        // the first entry is the invitation sent just above. The member accepts before connecting
        // to the hub.
        const QJsonArray invitations = call(api.resolved(QUrl(QStringLiteral("chats"))), "GET", member.token, {}, {})
                                           .value(QStringLiteral("data"))
                                           .toObject()
                                           .value(QStringLiteral("invitations"))
                                           .toArray();
        call(api.resolved(QUrl(QStringLiteral("invitations/%1/accept")
                                   .arg(invitations.at(0).toObject().value(QStringLiteral("id")).toInteger()))),
             "POST", member.token, {}, {});
        listeners.push_back(std::make_unique<HubListener>());
        listeners.back()->connectTo(server, member);
    }
    // Sending starts only once every handshake has been accepted, because an event sent earlier
    // could miss a connection and the total would never be reached.
    if (!waitUntil([&] {
            for (const auto &l : listeners)
                if (!l->ready)
                    return false;
            return true;
        })) {
        std::fprintf(stderr, "bench_devserver: hub connections did not come up\n");
        return 1;
    }
    // 200 messages to 8 receivers make 1,600 events. The sender has no listener, so nothing is
    // counted for it.
    const int expected = kFanoutMessages * kReceivers;
    auto received = [&] {
        int n = 0;
        for (const auto &l : listeners)
            n += l->events;
        return n;
    };
    // The clock starts before the first request because events already arrive while later messages
    // are being sent. The events figure therefore covers sending and delivery together, up to the
    // last event or the time-out.
    QElapsedTimer t;
    t.start();
    rate = sendMessages(api, sender, "GroupId", QByteArray::number(group), kFanoutMessages, 8, &failures);
    const bool all = waitUntil([&] { return received() >= expected; });
    const double seconds = qMax<qint64>(1, t.elapsed()) / 1000.0;
    std::printf("REST group messages, 8 in flight:   %8.1f messages/s (%d sent, %d failed)\n", rate, kFanoutMessages,
                failures);
    std::printf("hub fan-out to %d connections:       %8.1f events/s (%d of %d events%s)\n", kReceivers,
                received() / seconds, received(), expected, all ? "" : ", some missing");
    // sendMessages sets failures to zero at its start, so the value here concerns the group
    // messages only. The exit code is 0 when all of those succeeded and every event arrived.
    return all && failures == 0 ? 0 : 1;
}
