/*
 * Decides the moderation and promotion rights from the two users' ids, roles and e-mails, refusing
 * by default when nobody is signed in.
 */
#include "admin_rights.h"

namespace velkari {

bool canModerateUser(const std::optional<AppUser> &actor, const AppUser &target)
{
    if (!actor || actor->id() == target.id())
        return false;
    // Tested before the actor's own rank, so one permanent super-administrator cannot moderate
    // another.
    if (target.isPermanentSuperAdmin())
        return false;
    if (actor->isPermanentSuperAdmin())
        return true;
    if (!actor->canUseAdmin())
        return false;
    if (!actor->isSuperAdmin())
        return !target.canUseAdmin();
    return true;
}

bool canPromoteUser(const std::optional<AppUser> &actor, const AppUser &target)
{
    return actor && target.email() && actor->isSuperAdmin() && !target.canUseAdmin() && !target.isPermanentSuperAdmin();
}

} // namespace velkari
