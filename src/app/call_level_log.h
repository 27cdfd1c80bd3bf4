#pragma once
// With "--audio-sink measure" nothing is heard: the client then writes, once a
// second while a call runs, the measured level and frequency of every
// participant to its debug log, so a call can be checked without a sound card.
#include <QObject>
#include <QPointer>
#include <QTimer>

namespace velkari {

class VelkariController;

class CallLevelLog : public QObject {
    Q_OBJECT
public:
    explicit CallLevelLog(VelkariController *controller, QObject *parent = nullptr);

    // One line: "Call audio levels: CODE -12.3 dB 660 Hz; ..." ("none" without a renderer).
    static QString levelLine(const VelkariController &controller);

private:
    QPointer<VelkariController> m_controller;
    QTimer m_timer;
};

} // namespace velkari
