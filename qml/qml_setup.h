#pragma once

class QQmlEngine;

namespace velkari {

// Registers the bundled fonts (Roboto, Material Icons) once per process and
// makes Roboto the application font. Call after the QGuiApplication exists.
// Returns false when a font could not be loaded (the log names it).
bool loadBundledFonts();

// Prepares an engine for the Velkari QML module: fonts, import path, and
// Enter pressing the focused button (installEnterActivation).
// The style comes from the bundled qtquickcontrols2.conf (Material, dark).
void setUpQmlEngine(QQmlEngine &engine);

} // namespace velkari
