#pragma once
// One running client per profile: a second launch with the same profile asks
// the running one to come to the front and exits, so one session is never
// shown (and notified) twice.
#include <QLocalServer>
#include <QObject>
#include <QString>

namespace velkari {

// The local socket name of a profile: the same for every launch of one user's
// profile, another for each other profile or user. `profileKey` names the
// profile (its folder, or the platform settings' location).
QString singleInstanceName(const QString &profileKey);

class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QString name, QObject *parent = nullptr);

    // True when this process now holds the profile. False when another
    // process holds it and has been asked to come forward: this one exits.
    bool claim();

signals:
    // A later launch of the same profile asked for the window.
    void raiseRequested();

private:
    bool askRunning();
    void serve();

    QString m_name;
    QLocalServer server;
};

} // namespace velkari
