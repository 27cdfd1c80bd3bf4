/*
 * Declares the registration function for group routes, needing only a forward-declared ServerCore.
 */
#pragma once

namespace velkari::devserver {
class ServerCore;
void registerGroupRoutes(ServerCore &core);
} // namespace velkari::devserver
