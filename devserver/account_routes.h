/*
 * Declares the function that attaches the account routes to a ServerCore.
 */
#pragma once

namespace velkari::devserver {
class ServerCore;
void registerAccountRoutes(ServerCore &core);
} // namespace velkari::devserver
