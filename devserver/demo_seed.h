#pragma once

namespace velkari::devserver {
class ServerCore;
// Fills an empty database with demo accounts, friendships, a group with members,
// a voice room, an invitation and a few messages (one picture, one file). Does
// nothing when the demo accounts exist already. Sets core.demoEmails.
void seedDemo(ServerCore &core);
} // namespace velkari::devserver
