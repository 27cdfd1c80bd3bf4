pragma Singleton
import QtQuick

// The one dark theme: black with an orange accent. Every view takes its
// colours, corner radius and type scale from here.
QtObject {
    readonly property color accent: "#FF6A00"
    readonly property color background: "#000000"
    readonly property color surface: "#121212"
    readonly property color panel: "#1B1B1B"
    // Cards and dividers (decoration); controls use controlBorder.
    readonly property color border: "#3A3A3A"
    // The boundary of fields and outlined controls: 3:1 against the page and the panel.
    readonly property color controlBorder: "#7A7A7A"
    readonly property color navIndicator: "#222222"
    readonly property color text: "#FFFFFF"
    readonly property color dimText: Qt.rgba(1, 1, 1, 0.62)
    readonly property color faintText: Qt.rgba(1, 1, 1, 0.56)
    readonly property color accentContent: "#000000"
    // Secondary (tonal) container and its content, from the accent's dark scheme.
    readonly property color tonal: "#4C2E1C"
    readonly property color tonalContent: "#FFDBCA"
    readonly property color errorFill: "#D32F2F"   // red 700: error snack bars
    readonly property color errorText: "#FF5252"   // red accent: inline errors
    readonly property color liveGreen: "#69F0AE"      // green accent: live connection
    // The keyboard focus ring around every control.
    readonly property color focusRing: "#FFFFFF"

    readonly property int radius: 8
    readonly property int borderWidth: 1
    readonly property real focusBorderWidth: 1.4
    readonly property int animationMs: 200
    readonly property int wideBreakpoint: 920

    readonly property string fontFamily: "Roboto"
    readonly property string iconFontFamily: "Material Icons"
    readonly property int extraBold: Font.ExtraBold

    // Type scale (pixel sizes).
    readonly property int displayLarge: 57
    readonly property int headlineSmall: 24
    readonly property int titleLarge: 22
    readonly property int titleMedium: 16
    readonly property int bodyLarge: 16
    readonly property int bodyMedium: 14
    readonly property int bodySmall: 12
    readonly property int labelLarge: 14

    readonly property string genericFailure: "İşlem tamamlanamadı. Lütfen tekrar dene."
}
