/*
 * Turns the dashboard, the session's error text, message previews and drafts into one row list,
 * and runs the page's refresh, invitation and group flows. Signals lead to a full rebuild on the
 * GUI thread, except that a large dashboard change is built on a pool thread. Both paths bump one
 * ticket, so a late pool result cannot replace newer rows. On success the invitation and group
 * flows ask the store for a fresh dashboard instead of editing rows. They hold guarded pointers,
 * because the page, the controller or the draft can go away during a wait.
 */
#include "dashboard_page_state.h"

#include "controller/composer_drafts.h"
#include "controller/dashboard_store.h"
#include "controller/screen_services.h"
#include "controller/session_state.h"

#include "api/off_thread.h"
#include "conversation_previews.h"
#include "models/failure_text.h"
#include "models/ignore_future.h"

#include <QCoroFuture>

namespace velkari {

DashboardPageState::DashboardPageState(QObject *parent)
    : HomePageState(parent)
{
    rebuild();
}

void DashboardPageState::controllerSet(ControllerParts *previous)
{
    if (previous) {
        disconnect(previous->session(), nullptr, this, nullptr);
        disconnect(previous->dashboardStore(), nullptr, this, nullptr);
    }
    if (m_controller) {
        // Only these two change what the page shows; a call's volume or a
        // voice-room event leaves the rows alone.
        connect(m_controller->dashboardStore(), &DashboardStore::dashboardChanged, this,
                &DashboardPageState::followDashboard);
        connect(m_controller->session(), &SessionState::errorChanged, this, &DashboardPageState::rebuild);
        connect(ConversationPreviews::of(m_controller), &ConversationPreviews::changed, this,
                &DashboardPageState::rebuild);
        connect(services()->drafts(), &ComposerDrafts::changed, this, &DashboardPageState::rebuild);
    }
    // The signals tell only of later changes, so the rows are built once here, from an empty
    // dashboard when there is no controller.
    rebuild();
}

void DashboardPageState::rebuild()
{
    // Outdates the ticket of a pool build still under way, so its result is dropped when it comes
    // back.
    ++m_buildTicket;
    m_view.error = m_controller ? m_controller->session()->errorText() : QString();
    const ChatDashboard dashboard = m_controller ? m_controller->dashboardStore()->dashboard() : ChatDashboard::empty();
    m_view.previews = previews(dashboard);
    m_rows.replaceAll(buildDashboardRows(dashboard, m_view));
}

QHash<QString, std::pair<QString, QString>> DashboardPageState::previews(const ChatDashboard &dashboard) const
{
    QHash<QString, std::pair<QString, QString>> out;
    ConversationPreviews *book = ConversationPreviews::of(m_controller);
    if (!book)
        return out;
    const QDateTime now = QDateTime::currentDateTime();
    const auto add = [&](const QString &key, bool group) {
        const std::optional<ConversationPreview> last = book->preview(key);
        const std::optional<ComposerDraft> draft = services()->drafts()->draft(key);
        // Typed text wins, and the file's name stands in only when the text is blank: "  " with
        // a.pdf gives "a.pdf", while "see this" with the same file gives "see this".
        const QString draftText = draft
            ? (draft->text.trimmed().isEmpty() && draft->file ? draft->file->fileName : draft->text)
            : QString();
        const QString line = previewLine(last, group, draftText);
        // A conversation with nothing to show gets no entry, so a missing key means no second
        // line.
        if (line.isEmpty())
            return;
        // The time belongs to the last message, so it stays empty when a draft fills the line or
        // no message is known.
        out.insert(key, {line, last && draftText.trimmed().isEmpty() ? previewTime(last->at, now) : QString()});
    };
    for (const AppUser &user : dashboard.contacts())
        add(ComposerDrafts::directKey(user.velkariCode()), false);
    for (const ChatGroup &group : dashboard.groups())
        add(ComposerDrafts::groupKey(group.id()), true);
    return out;
}

void DashboardPageState::followDashboard()
{
    ChatDashboard dashboard = m_controller ? m_controller->dashboardStore()->dashboard() : ChatDashboard::empty();
    // With the default limit of 20000, 12000 contacts and 7999 groups are still built here; one
    // more group sends the work to the pool.
    if (dashboard.contacts().size() + dashboard.groups().size() < m_buildAwayFrom) {
        rebuild();
        return;
    }
    ignoreFuture(buildAway(std::move(dashboard)), QStringLiteral("Dashboard rows skipped"));
}

QCoro::Task<void> DashboardPageState::buildAway(ChatDashboard dashboard)
{
    QPointer<DashboardPageState> self(this);
    // Taken before the wait and compared after it: if this build holds 5 and a rebuild moves the
    // counter to 6 meanwhile, the result is discarded.
    const quint64 ticket = ++m_buildTicket;
    DashboardView view = m_view;
    view.error = m_controller ? m_controller->session()->errorText() : QString();
    view.previews = previews(dashboard);
    // The closure owns its dashboard and a copy of the view, so the pool thread reads no member
    // the GUI thread may be changing. The previews must be collected before the dashboard is moved
    // in.
    const std::function<QList<DashboardRow>()> build
        = [dashboard = std::move(dashboard), view] { return buildDashboardRows(dashboard, view); };
    OffThread<QList<DashboardRow>> built = co_await runOffThread(build);
    // A newer dashboard, a collapsed section or a busy tile since: that build wins.
    if (!self || ticket != m_buildTicket)
        co_return;
    // Only these two fields were computed for this build. The expanded flags and busy set need no
    // copying back, since a change to them rebuilds and would have outdated the ticket.
    m_view.error = view.error;
    m_view.previews = view.previews;
    m_rows.replaceAll(built.take());
}

void DashboardPageState::setContactsExpanded(bool expanded)
{
    if (expanded == m_view.contactsExpanded)
        return;
    m_view.contactsExpanded = expanded;
    // Rebuilding before the signal lets its receivers find the rows already matching the new flag.
    rebuild();
    emit contactsExpandedChanged();
}

void DashboardPageState::setGroupsExpanded(bool expanded)
{
    if (expanded == m_view.groupsExpanded)
        return;
    m_view.groupsExpanded = expanded;
    rebuild();
    emit groupsExpandedChanged();
}

QCoro::Task<void> DashboardPageState::refreshFlow()
{
    QPointer<ControllerParts> controller = m_controller;
    if (!controller)
        co_return;
    // Not silent: the controller's busy flag shows the load.
    co_await controller->dashboardStore()->refreshDashboard(false);
}

QCoro::Task<void> DashboardPageState::acceptInviteFlow(qint64 invitationId)
{
    co_await answerInvite(invitationId, InviteAnswer::Accept);
}

QCoro::Task<void> DashboardPageState::declineInviteFlow(qint64 invitationId)
{
    co_await answerInvite(invitationId, InviteAnswer::Decline);
}

QCoro::Task<void> DashboardPageState::answerInvite(qint64 invitationId, InviteAnswer answer)
{
    // One answer per invitation at a time: the tile's two buttons share this.
    if (m_view.busyInvitations.contains(invitationId))
        co_return;
    QPointer<DashboardPageState> self(this);
    QPointer<ControllerParts> controller = m_controller;
    QPointer<VelkariApi> api = this->api();
    if (!controller || !api)
        co_return;
    // Set before the first wait, so a second press on invitation 7 returns at the check above
    // while invitation 8 can still be answered in parallel.
    m_view.busyInvitations.insert(invitationId);
    rebuild();
    std::exception_ptr failure;
    try {
        if (answer == InviteAnswer::Accept) {
            co_await api->acceptInvite(invitationId);
            if (!self || !controller)
                co_return;
            // The hub joins the new group's channel only on a fresh connection.
            co_await controller->session()->reconnectRealtimeChannels();
        } else {
            // Declining joins no group, so the realtime connection is left as it is.
            co_await api->declineInvite(invitationId);
        }
        if (!self || !controller)
            co_return;
        co_await controller->dashboardStore()->refreshDashboard(false);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // A failed answer comes through here too, so the invitation is free for another try before the
    // error is shown.
    m_view.busyInvitations.remove(invitationId);
    rebuild();
    if (failure)
        reportFailure(failure);
}

QCoro::Task<void> DashboardPageState::createGroupFlow(NewGroupDraft *draftObject)
{
    QPointer<DashboardPageState> self(this);
    QPointer<NewGroupDraft> draft(draftObject);
    QPointer<ControllerParts> controller = m_controller;
    QPointer<VelkariApi> api = this->api();
    if (!draft || !controller || !api)
        co_return;
    const QString name = draft->name().trimmed();
    // A name of spaces only counts as empty; the draft is not finished, so the user can correct
    // it.
    if (name.isEmpty()) {
        snack(QStringLiteral("Grup adı gerekli."), true);
        co_return;
    }
    // Name and photo are taken out of the draft before the first wait, so the upload does not
    // depend on the draft staying alive.
    std::optional<UploadFile> photo;
    if (const auto picked = draft->photo())
        photo = UploadFile{QStringLiteral("file"), picked->fileName, picked->bytes};

    // Tells a failed creation from a failure after it. If the group was created but the reconnect
    // throws, the flow still finishes the draft and refreshes; stopping there would invite a
    // second try and a duplicate group.
    bool created = false;
    std::exception_ptr failure;
    try {
        co_await api->createGroup(name, photo);
        created = true;
        if (!self || !controller)
            co_return;
        co_await controller->session()->reconnectRealtimeChannels();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        // The dialog keeps its entries for another try; a dismissed one says nothing.
        if (draft && draft->isOpen())
            reportFailure(failure);
        if (!created)
            co_return;
    }
    if (draft)
        draft->finish();
    // The group exists whatever became of the dialog, so the page shows it.
    if (controller)
        co_await controller->dashboardStore()->refreshDashboard(false);
}

} // namespace velkari
