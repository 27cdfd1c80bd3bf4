import QtQuick
import QtTest
import Velkari

// The theme's colour pairs, computed as WCAG contrast ratios from the colours
// themselves (translucent colours laid over what they are drawn on): text at
// least 4.5:1, large text, control boundaries and the focus ring at least 3:1.
TestCase {
    name: "Contrast"

    function channel(c) {
        return c <= 0.03928 ? c / 12.92 : Math.pow((c + 0.055) / 1.055, 2.4)
    }
    // `fg` over the opaque `bg`, alpha included.
    function over(fg, bg) {
        const a = fg.a
        return Qt.rgba(fg.r * a + bg.r * (1 - a), fg.g * a + bg.g * (1 - a), fg.b * a + bg.b * (1 - a), 1)
    }
    function luminance(c) {
        return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b)
    }
    function ratio(fg, bg) {
        const a = luminance(over(fg, bg))
        const b = luminance(bg)
        return (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05)
    }

    function test_pairs_data() {
        const text = 4.5, large = 3, boundary = 3
        return [
            { tag: "text on the page", fg: Theme.text, bg: Theme.background, min: text },
            { tag: "text on a panel", fg: Theme.text, bg: Theme.panel, min: text },
            { tag: "dimmed text on the page", fg: Theme.dimText, bg: Theme.background, min: text },
            { tag: "dimmed text on a panel", fg: Theme.dimText, bg: Theme.panel, min: text },
            { tag: "dimmed text on a menu", fg: Theme.dimText, bg: Theme.surface, min: text },
            { tag: "faint text on the page", fg: Theme.faintText, bg: Theme.background, min: text },
            { tag: "faint text on a panel", fg: Theme.faintText, bg: Theme.panel, min: text },
            { tag: "accent text on the page", fg: Theme.accent, bg: Theme.background, min: text },
            { tag: "accent text on a panel", fg: Theme.accent, bg: Theme.panel, min: text },
            { tag: "text on the accent", fg: Theme.accentContent, bg: Theme.accent, min: text },
            { tag: "tonal text", fg: Theme.tonalContent, bg: Theme.tonal, min: text },
            { tag: "error text on the page", fg: Theme.errorText, bg: Theme.background, min: text },
            { tag: "white on the error snack", fg: Theme.text, bg: Theme.errorFill, min: large },
            { tag: "field boundary on the page", fg: Theme.controlBorder, bg: Theme.background, min: boundary },
            { tag: "field boundary on a panel", fg: Theme.controlBorder, bg: Theme.panel, min: boundary },
            { tag: "menu boundary on the page", fg: Theme.controlBorder, bg: Theme.background, min: boundary },
            { tag: "focused field on a panel", fg: Theme.accent, bg: Theme.panel, min: boundary },
            { tag: "focus ring on the page", fg: Theme.focusRing, bg: Theme.background, min: boundary },
            { tag: "focus ring on a panel", fg: Theme.focusRing, bg: Theme.panel, min: boundary },
            { tag: "focus ring on a menu", fg: Theme.focusRing, bg: Theme.surface, min: boundary },
            { tag: "menu set off from the page", fg: Theme.controlBorder, bg: Theme.surface, min: boundary },
        ]
    }
    function test_pairs(data) {
        const measured = ratio(data.fg, data.bg)
        verify(measured >= data.min, data.tag + ": " + measured.toFixed(2) + ":1, wanted " + data.min + ":1")
    }

    // Around a filled control the ring keeps a gap of page colour: white on
    // the orange would fall short of 3:1.
    Component { id: ringComponent; FocusRing { } }
    function test_ringKeepsOffFilledControls() {
        verify(ratio(Theme.focusRing, Theme.accent) < 3, "else the gap would not be needed")
        const ring = createTemporaryObject(ringComponent, null)
        verify(ring.outset >= ring.border.width + 2, "outset " + ring.outset)
    }

    // The brand stays: black page and the orange accent.
    function test_brandKept() {
        compare(String(Theme.background), "#000000")
        compare(String(Theme.accent), "#ff6a00")
    }

    // The measure itself, on pairs with known ratios.
    function test_ratioOfKnownPairs() {
        fuzzyCompare(ratio(Qt.rgba(1, 1, 1, 1), Qt.rgba(0, 0, 0, 1)), 21, 0.01)
        fuzzyCompare(ratio(Qt.rgba(0.5, 0.5, 0.5, 1), Qt.rgba(0.5, 0.5, 0.5, 1)), 1, 0.001)
        fuzzyCompare(ratio(Qt.color("#767676"), Qt.color("#FFFFFF")), 4.54, 0.01)
    }
}
