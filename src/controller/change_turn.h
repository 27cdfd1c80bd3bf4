#pragma once
// One announcement turn for the controller's parts: however many changes an
// event-loop turn makes, each part compares what it shows with what it last
// announced once, in the next turn, and emits the signals of what differs.
// Every part compares before any part announces, so a listener's change made
// during the announcements waits for the following turn.
#include <QList>
#include <QObject>
#include <functional>

namespace velkari {

class ChangeTurn : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Parts announce in the order they were added.
    void addPart(std::function<void()> compare, std::function<void()> announce);
    // Announces in the next turn (once, however often it is asked for), then emits `turned`.
    void schedule();
    // Announces now, without `turned`.
    void publishNow();

signals:
    void turned();

private:
    struct Part {
        std::function<void()> compare;
        std::function<void()> announce;
    };
    QList<Part> m_parts;
    bool m_scheduled = false;
};

} // namespace velkari
