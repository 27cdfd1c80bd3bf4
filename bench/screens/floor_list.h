#pragma once
// The floor the screens are measured against: a plain ListView of one-line
// text rows in a window of the same size, over a string list model.
#include <QQmlApplicationEngine>
#include <QStringListModel>
#include <memory>

class QQuickItem;
class QQuickWindow;

namespace velkari::bench {

class FloorList {
public:
    FloorList(int width, int height);
    QQuickWindow *window() const { return m_window; }
    QQuickItem *list() const { return m_list; }
    QStringListModel &model() { return m_model; }

    static QStringList rows(int count, int from = 0);

private:
    QStringListModel m_model;
    QQmlApplicationEngine m_engine;
    QQuickWindow *m_window = nullptr;
    QQuickItem *m_list = nullptr;
};

} // namespace velkari::bench
