/*
 * Adds the search, friend, block and report routes to a core's router.
 */
#pragma once

namespace velkari::devserver {
class ServerCore;
void registerSocialRoutes(ServerCore &core);
} // namespace velkari::devserver
