#pragma once
// The controller, its parts and the call session as QML types of Velkari.Screens, so views
// declare `required property VelkariController controller` (or the part they
// use) rather than an untyped object. The controller library is no QML module
// of its own: its types are registered here, where the views import them.
#include "controller/app_controller.h"
#include "voice/voice_call_service.h"

#include <QtQml/qqml.h>

namespace velkari {

struct ControllerPartsForeign {
    Q_GADGET
    QML_FOREIGN(velkari::ControllerParts)
    QML_ANONYMOUS
};

struct VelkariControllerForeign {
    Q_GADGET
    QML_FOREIGN(velkari::VelkariController)
    QML_NAMED_ELEMENT(VelkariController)
    QML_UNCREATABLE("Created once by the application entry")
};

struct SessionStateForeign {
    Q_GADGET
    QML_FOREIGN(velkari::SessionState)
    QML_NAMED_ELEMENT(SessionState)
    QML_UNCREATABLE("Owned by the controller")
};

struct DashboardStoreForeign {
    Q_GADGET
    QML_FOREIGN(velkari::DashboardStore)
    QML_NAMED_ELEMENT(DashboardStore)
    QML_UNCREATABLE("Owned by the controller")
};

struct CallCoordinatorForeign {
    Q_GADGET
    QML_FOREIGN(velkari::CallCoordinator)
    QML_NAMED_ELEMENT(CallCoordinator)
    QML_UNCREATABLE("Owned by the controller")
};

// A call, so call views can declare `required property VoiceCallSession call`.
struct VoiceCallSessionForeign {
    Q_GADGET
    QML_FOREIGN(velkari::VoiceCallSession)
    QML_NAMED_ELEMENT(VoiceCallSession)
    QML_UNCREATABLE("Created by the controller for each call")
};

struct ScreenServicesForeign {
    Q_GADGET
    QML_FOREIGN(velkari::ScreenServices)
    QML_NAMED_ELEMENT(ScreenServices)
    QML_UNCREATABLE("Owned by the controller")
};

struct UserPreferencesForeign {
    Q_GADGET
    QML_FOREIGN(velkari::UserPreferences)
    QML_NAMED_ELEMENT(UserPreferences)
    QML_UNCREATABLE("Owned by the controller")
};

} // namespace velkari
