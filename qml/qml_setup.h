#pragma once

class QQmlEngine;

namespace velkari {

// Registers the bundled fonts (Roboto, Material Icons) once per process and
// makes Roboto the application font. Call after the QGuiApplication exists.
// Returns false when a font could not be loaded (the log names it).
bool loadBundledFonts();

// Prepares an engine for the Velkari QML module: fonts and import path.
// The style comes from the bundled qtquickcontrols2.conf (Material, dark).
void setUpQmlEngine(QQmlEngine &engine);

} // namespace velkari
