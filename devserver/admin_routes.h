/*
 * Declares the function that attaches the administration routes to a ServerCore.
 */
#pragma once

namespace velkari::devserver {
class ServerCore;
void registerAdminRoutes(ServerCore &core);
} // namespace velkari::devserver
