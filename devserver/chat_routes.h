#pragma once

namespace velkari::devserver {
class ServerCore;
void registerChatRoutes(ServerCore &core);
} // namespace velkari::devserver
