#pragma once

class QCoreApplication;

namespace velkari {

// Enter and Return press the focused button as Space does (Qt Quick buttons
// answer only Space): every button, switch and menu entry of every screen.
// Installed once per process; later calls do nothing.
void installEnterActivation(QCoreApplication &app);

} // namespace velkari
