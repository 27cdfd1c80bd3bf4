/*
 * One value holds the whole dashboard, so a load replaces everything by a single assignment and
 * two loads can be compared with ==. C++ callers read the typed lists by reference; QML gets each
 * list as a QVariantList from a private getter, converted on every read.
 */
#pragma once
// The dashboard: contacts, friends, groups and pending invitations.
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMetaType>
#include <QVariantList>

#include "app_user.h"
#include "chat_group.h"

namespace velkari {

class ChatDashboard {
    Q_GADGET
    Q_PROPERTY(QVariantList contacts READ contactsValue CONSTANT)
    Q_PROPERTY(QVariantList friends READ friendsValue CONSTANT)
    Q_PROPERTY(QVariantList groups READ groupsValue CONSTANT)
    Q_PROPERTY(QVariantList invitations READ invitationsValue CONSTANT)
    Q_PROPERTY(qint64 unreadTotal READ unreadTotal CONSTANT)

public:
    ChatDashboard() = default;
    // The value held before the first load and after sign-out.
    static ChatDashboard empty() { return ChatDashboard(); }
    static ChatDashboard fromJson(const QJsonValue &value);
    // The same, read straight from an answer's tree.
    static ChatDashboard fromJson(const JsonNode &value);
    QJsonObject toJson() const;

    // The reference points into this dashboard, so it must not outlive it or be kept across an
    // assignment to it.
    const QList<AppUser> &contacts() const { return m_contacts; }
    const QList<AppUser> &friends() const { return m_friends; }
    const QList<ChatGroup> &groups() const { return m_groups; }
    const QList<GroupInvitation> &invitations() const { return m_invitations; }
    qint64 unreadTotal() const { return m_unreadTotal; }
    // Compares all fields with a default dashboard, so four empty lists with an unread total of 1
    // do not count as empty.
    bool isEmpty() const { return *this == empty(); }

    // Element order matters too: the same contacts in another order make an unequal dashboard.
    friend bool operator==(const ChatDashboard &, const ChatDashboard &) = default;

private:
    template <typename Value> static ChatDashboard read(const Value &value);
    QVariantList contactsValue() const;
    QVariantList friendsValue() const;
    QVariantList groupsValue() const;
    QVariantList invitationsValue() const;

    QList<AppUser> m_contacts;
    QList<AppUser> m_friends;
    QList<ChatGroup> m_groups;
    QList<GroupInvitation> m_invitations;
    qint64 m_unreadTotal = 0;
};

} // namespace velkari

Q_DECLARE_METATYPE(velkari::ChatDashboard)
