/*
 * Builds the world that voice tests run in and measures what its users hear. World::start must
 * come first: it runs the server, creates the accounts, signs them in and opens their realtime
 * connections, and createRoom then works through those clients. User::session puts a voice session
 * on top of one user's connection. The inline helpers read the audio level of a session's renderer
 * for a given speaker, and the macros at the end poll them until they hold or time runs out.
 */
#pragma once
// Signed-in users of the in-process development server, each with a real
// VelkariApi and RealtimeService, and voice sessions whose microphone is a
// test tone of the user's own frequency: the frequency a renderer measures
// names whom it hears.
#include "api/api_client.h"
#include "api/http_client_factory.h"
#include "dev_server.h"
#include "models/settings.h"
#include "realtime/realtime_service.h"
#include "task_runner.h"
#include "voice/voice_call_service.h"
#include "webrtc/audio_renderer.h"
#include "webrtc/media_devices.h"

#include <QDir>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <memory>

namespace voicefixture {

using namespace velkari;
using namespace std::chrono_literals;
using velkari::devserver::DevServer;

inline const QString password = QStringLiteral("Gizli-parola-42");

// RealtimeService gets a raw pointer to api. Members are destroyed in reverse order, so keeping
// realtime declared after api makes it go first.
struct User {
    QString email;
    QString name;
    QString code;
    qint64 id = 0;
    double toneHz = 440;
    std::unique_ptr<VelkariApi> api;
    std::unique_ptr<RealtimeService> realtime;
    QList<DirectCallSignal> direct; // every direct signal this user received

    // Goes through the JSON reader with just these three keys, so other fields get whatever
    // fromJson gives for absent ones.
    AppUser asAppUser() const
    {
        return AppUser::fromJson(QJsonObject{{"id", id}, {"velkariCode", code}, {"name", name}});
    }

    // The session receives a raw pointer and the User keeps ownership of the connection, so
    // destroy the session before its User.
    std::unique_ptr<VoiceCallSession> session(webrtc::AudioConfig config) const
    {
        return std::make_unique<VoiceCallSession>(realtime.get(), config);
    }
    std::unique_ptr<VoiceCallSession> session() const { return session(webrtc::AudioConfig::testTone(toneHz)); }

    // Searches from the newest signal back: with offer, answer, offer received, asking for "offer"
    // gives the second one. Without a match the result is nullopt.
    std::optional<DirectCallSignal> lastOfType(const QString &type) const
    {
        for (auto it = direct.crbegin(); it != direct.crend(); ++it)
            if (it->type() == type)
                return *it;
        return std::nullopt;
    }
};

// Starts the server and signs `count` users in, all friends and members of one group.
struct World {
    // Declaration order matters: on destruction the users go first, then the server, and the data
    // directory is removed last.
    QTemporaryDir dir;
    std::unique_ptr<DevServer> server;
    // Users are held by pointer so that their addresses stay the same while the vector grows; the
    // signal handler in start() and the references handed out by operator[] depend on that.
    std::vector<std::unique_ptr<User>> users;

    // Takes at most 3 users, because names and tones have three entries each. False means that the
    // server did not start, a login code was missing or a connection did not come up; the world is
    // then only partly built.
    bool start(int count)
    {
        // Nothing listens there: the STUN settings must not reach the internet.
        Settings::setCurrent(Settings::current().withStunServers(QStringLiteral("stun:127.0.0.1:19302"),
                                                                 QStringLiteral("stun:127.0.0.1:19303")));
        DevServer::Options options;
        options.dataDir = dir.path();
        server = std::make_unique<DevServer>(options);
        QString error;
        if (!server->start(&error)) {
            qWarning("development server: %s", qPrintable(error));
            return false;
        }
        const QStringList names{QStringLiteral("Ayşe"), QStringLiteral("Burak"), QStringLiteral("Cem")};
        // The tones must lie further apart than the 5% tolerance in hears(): 440 accepts about 418
        // to 462, 660 accepts 627 to 693 and 990 accepts 940.5 to 1039.5, so no measured frequency
        // fits two users.
        const QList<double> tones{440, 660, 990};
        for (int i = 0; i < count; ++i) {
            auto user = std::make_unique<User>();
            user->name = names.at(i);
            user->email = QStringLiteral("user%1@velkari.test").arg(i);
            user->toneHz = tones.at(i);
            const auto created = server->createUser(user->email, password, user->name);
            user->id = created.id;
            user->code = created.velkariCode;
            users.push_back(std::move(user));
        }
        // Starting j at i + 1 links each pair once and no user to themselves: three users give
        // 0-1, 0-2 and 1-2.
        for (int i = 0; i < count; ++i)
            for (int j = i + 1; j < count; ++j)
                server->makeFriends(users[i]->id, users[j]->id);
        for (auto &user : users) {
            user->api = std::make_unique<VelkariApi>(std::make_shared<MemoryKeyValueStore>(), createVelkariHttpClient(),
                                                     std::make_shared<FixedKeySource>(QByteArray(32, 'k')),
                                                     server->baseUrl());
            const ApiResult<SecurityChallenge> challenge
                = test::runTask(user->api->securityCode(QStringLiteral("login")));
            // Login needs the code carried by the challenge, so both optionals are checked before
            // they are dereferenced below.
            if (!challenge.data || !challenge.data->code())
                return false;
            test::runTask(user->api->login(user->email, password, *challenge.data->code()));
            user->realtime = std::make_unique<RealtimeService>(user->api.get());
            // The handler captures the User itself, not the loop's reference. It is connected
            // before start() so that signals arriving as soon as the connection opens are
            // recorded, and it is dropped along with realtime, its context object.
            User *raw = user.get();
            QObject::connect(raw->realtime.get(), &RealtimeService::directSignals, raw->realtime.get(),
                             [raw](const DirectCallSignal &s) { raw->direct.append(s); });
            test::runTask(user->realtime->start());
            // The end of the start() task is not taken as proof of a connection, so the state is
            // checked as well.
            if (!user->realtime->connected())
                return false;
        }
        return true;
    }

    // at() throws when out of range; a negative index turns into a huge size_t and throws too.
    User &operator[](int i) { return *users.at(size_t(i)); }

    // A group of every user with one voice room; gives the room id.
    qint64 createRoom()
    {
        // User 0 creates the group and invites the others, and each of them accepts through their
        // own client.
        const ChatGroup group = test::runTask(users[0]->api->createGroup(QStringLiteral("Ekip")));
        for (size_t i = 1; i < users.size(); ++i) {
            test::runTask(users[0]->api->inviteToGroup(group.id(), users[i]->code));
            const ChatDashboard dashboard = test::runTask(users[i]->api->chats());
            // Accepts whatever invitations the user has pending, without filtering by this group.
            for (const GroupInvitation &invitation : dashboard.invitations())
                test::runTask(users[i]->api->acceptInvite(invitation.id()));
        }
        test::runTask(users[0]->api->createVoiceRoom(group.id(), QStringLiteral("Sohbet")));
        const GroupThread thread = test::runTask(users[0]->api->groupThread(group.id()));
        // The id is read back from the group's thread. 0 stands for "no room", so callers should
        // check for a positive id.
        return thread.voiceRooms().isEmpty() ? 0 : thread.voiceRooms().first().id();
    }
};

inline bool hears(const VoiceCallSession &session, const QString &code, double hz)
{
    webrtc::AudioRenderer *renderer = session.rendererFor(code);
    if (!renderer)
        return false;
    const webrtc::AudioLevel level = renderer->level();
    // Both conditions are needed: the level shows that there is sound, the frequency whose it is.
    return level.rmsDb > -40.0 && std::abs(level.frequencyHz - hz) < hz * 0.05;
}

inline bool silent(const VoiceCallSession &session, const QString &code)
{
    webrtc::AudioRenderer *renderer = session.rendererFor(code);
    // A missing renderer does not count as silence. Levels from -60 to -40 dB satisfy neither this
    // nor hears(), which keeps the two apart.
    return renderer && renderer->level().rmsDb < -60.0;
}

// Failure text for the macros below; it copes with a missing renderer because that is one of the
// reasons a wait can fail.
inline QString describe(const VoiceCallSession &session, const QString &code)
{
    webrtc::AudioRenderer *renderer = session.rendererFor(code);
    if (!renderer)
        return QStringLiteral("no renderer for %1 (status %2)").arg(code, session.status());
    const webrtc::AudioLevel level = renderer->level();
    return QStringLiteral("%1: %2 dB at %3 Hz (status %4, error %5)")
        .arg(code)
        .arg(level.rmsDb, 0, 'f', 1)
        .arg(level.frequencyHz, 0, 'f', 0)
        .arg(session.status(), session.error().value_or(QStringLiteral("none")));
}

// Counts the process's threads and open descriptors through /proc, so it depends on Linux.
struct ResourceCount {
    int threads = 0;
    int fds = 0;
    static ResourceCount now()
    {
        // Many descriptors are links to sockets or pipes, not regular files; QDir::System keeps
        // those in the count.
        const auto filter = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System;
        return {int(QDir(QStringLiteral("/proc/self/task")).entryList(filter).size()),
                int(QDir(QStringLiteral("/proc/self/fd")).entryList(filter).size())};
    }
    // Falling below the baseline passes; one extra thread or descriptor fails.
    bool within(const ResourceCount &baseline) const { return threads <= baseline.threads && fds <= baseline.fds; }
    QString text() const { return QStringLiteral("%1 threads, %2 fds").arg(threads).arg(fds); }
};

} // namespace voicefixture

// The arguments are evaluated again on every poll, so a renderer that appears late is still found.
// A timeout returns only from the enclosing function, so a test that calls a helper using this
// should check QTest::currentTestFailed() afterwards.
#define VOICE_HEARS(session, code, hz, ms)                                                                             \
    QTRY_VERIFY2_WITH_TIMEOUT(voicefixture::hears(session, code, hz),                                                  \
                              qPrintable(voicefixture::describe(session, code)), ms)
#define VOICE_SILENT(session, code, ms)                                                                                \
    QTRY_VERIFY2_WITH_TIMEOUT(voicefixture::silent(session, code), qPrintable(voicefixture::describe(session, code)),  \
                              ms)
