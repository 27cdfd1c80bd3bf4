#pragma once
// The volume rows of a call: one per participant, in the session's order,
// with the volume chosen for each.
#include "keyed_list_model.h"
#include "realtime/realtime_records.h"

#include <QtQml/qqmlregistration.h>

namespace velkari {

class VoiceCallSession;

struct CallParticipantRow {
    VoiceRoomParticipant participant;
    double volume = 1.0;
    friend bool operator==(const CallParticipantRow &, const CallParticipantRow &) = default;
};

class CallParticipantModel : public KeyedListModel<CallParticipantRow, QString> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Given by the call states")

public:
    enum Role { CodeRole = Qt::UserRole + 1, NameRole, VolumeRole, AudibleRole, PercentRole };

    using KeyedListModel::KeyedListModel;

    // The rows of `session` (none without one).
    void follow(const VoiceCallSession *session);

    QHash<int, QByteArray> roleNames() const override;

protected:
    QString keyOf(const CallParticipantRow &row) const override;
    QList<int> changedRoles(const CallParticipantRow &before, const CallParticipantRow &after) const override;
    QVariant roleData(const CallParticipantRow &row, int role) const override;
};

// "N%" for a volume from 0 to 1, to the nearest whole number.
QString volumePercentText(double volume);

} // namespace velkari
