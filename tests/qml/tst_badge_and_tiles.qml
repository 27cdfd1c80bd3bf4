import QtQuick
import QtTest
import Velkari

// Small elements whose output is what they show.
Item {
    id: root
    width: 640
    height: 480

    Component { id: badgeComponent; UnreadBadge { } }
    Component { id: tileComponent; UserTile { width: 400 } }
    Component { id: brandComponent; BrandMark { size: 42 } }
    Component { id: avatarComponent; AuthAvatar { radius: 24 } }

    TestCase {
        name: "Elements"
        when: windowShown

        function test_unreadBadge_data() {
            return [
                { tag: "zero", count: 0, shown: false, text: "" },
                { tag: "negative", count: -3, shown: false, text: "" },
                { tag: "one", count: 1, shown: true, text: "1" },
                { tag: "no cap", count: 1234, shown: true, text: "1234" },
            ]
        }

        function test_unreadBadge(data) {
            const badge = createTemporaryObject(badgeComponent, root, { count: data.count })
            compare(badge.visible, data.shown)
            if (!data.shown) {
                compare(badge.implicitWidth, 0)
                return
            }
            const number = badge.children[0]
            compare(number.text, data.text)
            verify(badge.implicitWidth >= number.implicitWidth, "the number is not cut")
            compare(String(badge.color), "#ff6a00")
        }

        function test_userTileLabels_data() {
            return [
                { tag: "display name first", user: { displayName: "Ada L.", nickname: "ada", name: "Ada", velkariCode: "VK-1" },
                  subtitle: "", title: "Ada L.", second: "VK-1" },
                { tag: "nickname next", user: { nickname: "ada", name: "Ada", velkariCode: "VK-1" },
                  subtitle: "", title: "ada", second: "VK-1" },
                { tag: "name last", user: { displayName: null, nickname: "", name: "Ada", velkariCode: "VK-2" },
                  subtitle: "", title: "Ada", second: "VK-2" },
                { tag: "subtitle replaces code", user: { name: "Ada", velkariCode: "VK-3" },
                  subtitle: "Arkadaş", title: "Ada", second: "Arkadaş" },
            ]
        }

        function test_userTileLabels(data) {
            const tile = createTemporaryObject(tileComponent, root, { user: data.user, subtitle: data.subtitle })
            compare(findChild(tile, "titleLabel").text, data.title)
            compare(findChild(tile, "subtitleLabel").text, data.second)
        }

        function test_userTileTapAndTrailing() {
            let taps = 0
            const tile = createTemporaryObject(tileComponent, root, {
                user: { name: "Ada", velkariCode: "VK-1" }, tapAction: () => taps += 1
            })
            const badge = createTemporaryObject(badgeComponent, root, { count: 5 })
            tile.trailing = badge
            compare(badge.parent.parent, tile.contentItem, "trailing sits in the tile's row")
            mouseClick(tile, 30, tile.height / 2)
            compare(taps, 1)
        }

        function test_brandMarkFallsBackToAccentSquare() {
            const mark = createTemporaryObject(brandComponent, root)
            tryCompare(mark, "fallback", false)
            const broken = createTemporaryObject(brandComponent, root, { source: "qrc:/missing/icon.png" })
            tryCompare(broken, "fallback", true)
        }

        function test_avatarFallback_data() {
            return [
                { tag: "no photo", user: { name: "Ada" }, fallback: true },
                { tag: "unreachable photo", user: { photoUrl: "http://127.0.0.1:9/x.png" }, fallback: true },
                { tag: "local photo", user: { photoUrl: "qrc:/qt/qml/Velkari/assets/icon.png" }, fallback: false },
            ]
        }

        function test_avatarFallback(data) {
            const avatar = createTemporaryObject(avatarComponent, root, { user: data.user })
            compare(avatar.width, 48)
            tryCompare(avatar, "showsFallback", data.fallback, 5000)
        }
    }
}
