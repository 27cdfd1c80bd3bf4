/*
 * Loads a small QML window from a string, gives its ListView the C++ string list model, and looks
 * up window and list so that a benchmark can drive them. The rows come from rows(), which the
 * caller puts into the model.
 */
#include "floor_list.h"

#include <QQuickItem>
#include <QQuickWindow>

namespace velkari::bench {

namespace {
// The delegate's required `display` is filled from the model role of that name, which
// QStringListModel provides.
const char kFloor[] = "import QtQuick\n"
                      "import QtQuick.Controls\n"
                      "import QtQuick.Controls.Material\n"
                      "ApplicationWindow {\n"
                      "    required property var rows\n"
                      "    visible: true\n"
                      "    Material.theme: Material.Dark\n"
                      "    ListView {\n"
                      "        objectName: \"floorList\"\n"
                      "        anchors.fill: parent\n"
                      "        model: rows\n"
                      "        delegate: Text { required property string display; text: display; color: \"white\"; "
                      "font.pixelSize: 16; height: 40; width: ListView.view.width }\n"
                      "    }\n"
                      "}\n";
} // namespace

FloorList::FloorList(int width, int height)
{
    // Must come before loadData: `rows` is a required property, and the window is not created
    // without it.
    m_engine.setInitialProperties({{QStringLiteral("rows"), QVariant::fromValue<QObject *>(&m_model)}});
    m_engine.loadData(kFloor);
    // value(0) gives null for an empty list, so a failed load ends at the check below.
    m_window = qobject_cast<QQuickWindow *>(m_engine.rootObjects().value(0));
    if (!m_window)
        qFatal("the floor list did not load");
    m_window->resize(width, height);
    m_list = m_window->findChild<QQuickItem *>(QStringLiteral("floorList"));
}

QStringList FloorList::rows(int count, int from)
{
    QStringList out;
    out.reserve(count);
    for (int i = 0; i < count; ++i)
        out.append(QStringLiteral("Satır %1 — bir satırlık metin").arg(from + i));
    return out;
}

} // namespace velkari::bench
