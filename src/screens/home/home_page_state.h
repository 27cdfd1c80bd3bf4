#pragma once
// What the home pages' states share: the screen state with the controller
// and prompts their view hands them.
#include "api/api_client.h"
#include "controller/controller_parts.h"
#include "screen_state.h"

#include <QtQml/qqmlregistration.h>

namespace velkari {

class HomePageState : public velkari::ScreenState {
    Q_OBJECT
    QML_ANONYMOUS

protected:
    using ScreenState::ScreenState;
};

} // namespace velkari
