#pragma once
// The call screens' states over a signed-in controller (test tone 440 Hz) and
// up to two other users of the same development server (660 Hz, 990 Hz) who
// call, answer and join rooms with voice sessions of their own.
#include "call_peer.h"
#include "models/settings.h"
#include "scripted_prompts.h"

#include <glib.h>

namespace velkari::test {

struct CallsWorld {
    ControllerFixture fx;
    Account me;
    std::vector<std::unique_ptr<CallPeer>> peers;
    ScriptedPrompts prompts;

    explicit CallsWorld(int others = 1)
    {
        g_thread_pool_set_max_unused_threads(0);
        // Nothing listens there: no STUN request leaves the machine.
        Settings::setCurrent(Settings::current().withStunServers(QStringLiteral("stun:127.0.0.1:19302"),
                                                                 QStringLiteral("stun:127.0.0.1:19303")));
        me = fx.createUser(QStringLiteral("Ayse"));
        const QStringList names{QStringLiteral("Burak"), QStringLiteral("Cem")};
        QList<Account> accounts;
        for (int i = 0; i < others; ++i) {
            accounts.append(fx.createUser(names.at(i)));
            fx.server->makeFriends(me.id, accounts.last().id);
        }
        fx.startSignedIn(me);
        fx.controller->setVoiceAudio(webrtc::AudioConfig::testTone(kControllerTone));
        for (const Account &account : accounts)
            peers.push_back(std::make_unique<CallPeer>(fx, account));
    }
    ~CallsWorld()
    {
        if (fx.controller)
            run(fx.controller->endActiveVoiceCall());
    }

    CallPeer &peer(int i = 0) { return *peers.at(size_t(i)); }

    // A room of a group everyone belongs to; `groupOut` receives the group.
    VoiceRoom room(ChatGroup *groupOut = nullptr)
    {
        const ChatGroup group = run(peer().api->createGroup(QStringLiteral("Ekip")));
        if (groupOut)
            *groupOut = group;
        QList<VelkariApi *> members{fx.api.get()};
        for (size_t i = 1; i < peers.size(); ++i)
            members.append(peers[i]->api.get());
        for (VelkariApi *member : members) {
            const std::optional<AppUser> who = member->currentUser();
            run(peer().api->inviteToGroup(group.id(), who ? who->velkariCode() : QString()));
            const ChatDashboard dashboard = run(member->chats());
            for (const GroupInvitation &invitation : dashboard.invitations())
                run(member->acceptInvite(invitation.id()));
        }
        run(peer().api->createVoiceRoom(group.id(), QStringLiteral("Sohbet")));
        return run(fx.api->groupThread(group.id())).voiceRooms().value(0);
    }

    // `caller` rings the controller's user.
    void ring(VoiceCallSession &caller)
    {
        run(caller.startDirect(AppUser::fromJson(QJsonObject{{"velkariCode", me.code}, {"name", me.name}})));
        QVERIFY2(caller.active(), qPrintable(caller.error().value_or(QString())));
    }
};

} // namespace velkari::test
