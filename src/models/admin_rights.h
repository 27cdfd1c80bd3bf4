#pragma once
// What the signed-in user may do to a listed user on the administration page.
// The server enforces its own rights; these decide what the client offers and
// what it refuses before asking the server. Pure functions, so every page and
// menu shares one copy.
#include <optional>

#include "app_user.h"

namespace velkari {

// Ban, unban or delete: never oneself, never a permanent super-administrator;
// a permanent one or a "SuperAdmin" may moderate anyone else, an "Admin" only
// users without administrator rights.
bool canModerateUser(const std::optional<AppUser> &actor, const AppUser &target);

// Make an administrator: only a super-administrator, and only for a user with
// an e-mail who has no administrator rights and is not permanent.
bool canPromoteUser(const std::optional<AppUser> &actor, const AppUser &target);

} // namespace velkari
