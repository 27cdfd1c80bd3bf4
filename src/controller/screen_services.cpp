/*
 * Stores the two services it is given and creates the preferences and drafts itself, passing
 * itself to both.
 */
#include "screen_services.h"

namespace velkari {

ScreenServices::ScreenServices(VelkariApi *api, RealtimeService *realtime, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_realtime(realtime)
    , m_preferences(new UserPreferences(this))
    , m_drafts(new ComposerDrafts(this))
{
}

} // namespace velkari
