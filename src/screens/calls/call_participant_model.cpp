/*
 * Turns a call session into list rows of a participant and the volume chosen for them. follow()
 * rebuilds the rows and hands them to replaceAll(), keyOf() and changedRoles() tell which row is
 * which and what differs, and roleData() derives the texts and flags a view reads from the stored
 * row.
 */
#include "call_participant_model.h"

#include "voice/voice_call_service.h"

#include <cmath>

namespace velkari {

namespace {
// At or below this a participant is not played at all.
constexpr double kSilentVolume = 0.01;
} // namespace

// Rounds instead of cutting off: 0.256 becomes 25.6 and reads "26%".
QString volumePercentText(double volume)
{
    return QString::number(std::lround(volume * 100)) + QLatin1Char('%');
}

void CallParticipantModel::follow(const VoiceCallSession *session)
{
    QList<CallParticipantRow> rows;
    if (session) {
        for (const VoiceRoomParticipant &participant : session->participants())
            rows.append(CallParticipantRow{participant, session->volumeFor(participant.velkariCode())});
    }
    replaceAll(rows);
}

QHash<int, QByteArray> CallParticipantModel::roleNames() const
{
    return {{CodeRole, "code"},
            {NameRole, "name"},
            {VolumeRole, "volume"},
            {AudibleRole, "audible"},
            {PercentRole, "percent"}};
}

QString CallParticipantModel::keyOf(const CallParticipantRow &row) const
{
    return row.participant.velkariCode();
}

// One volume feeds three roles, so they are reported together. The code is not compared because it
// is the row's key.
QList<int> CallParticipantModel::changedRoles(const CallParticipantRow &before, const CallParticipantRow &after) const
{
    QList<int> roles;
    if (before.participant.name() != after.participant.name())
        roles.append(NameRole);
    if (before.volume != after.volume)
        roles << VolumeRole << AudibleRole << PercentRole;
    return roles;
}

QVariant CallParticipantModel::roleData(const CallParticipantRow &row, int role) const
{
    switch (role) {
    case CodeRole:
        return row.participant.velkariCode();
    case NameRole:
        return row.participant.name();
    case VolumeRole:
        return row.volume;
    // The comparison is strict: at exactly 0.01 a row reads "1%" and still counts as not audible.
    case AudibleRole:
        return row.volume > kSilentVolume;
    case PercentRole:
        return volumePercentText(row.volume);
    default:
        return {};
    }
}

} // namespace velkari
