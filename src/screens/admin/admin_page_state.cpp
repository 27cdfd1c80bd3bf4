/*
 * Loads the administration page's reports and users and carries out the actions on them, with a
 * fresh load after an action that was sent. The first load starts once both the controller and the
 * completed page are there. Each flow is a coroutine that takes QPointers to the page and its
 * collaborators before its first wait, because they may be gone when it resumes. A load also takes
 * a serial number, so that overlapping loads cannot overwrite a newer answer. Exceptions are held
 * until after the try block and shown from there.
 */
#include "admin_page_state.h"

#include "controller/screen_services.h"
#include "controller/session_state.h"

#include "models/failure_text.h"
#include "models/ignore_future.h"
#include "models/admin_rights.h"
#include "security_panel_state.h"

#include <stdexcept>

namespace velkari {

namespace {
const QString kBan = QStringLiteral("ban");
const QString kUnban = QStringLiteral("unban");
const QString kDelete = QStringLiteral("delete");
const QString kPromote = QStringLiteral("promote");
} // namespace

AdminPageState::AdminPageState(QObject *parent)
    : ScreenState(parent)
    , m_reports(new AdminReportListModel(this))
    , m_users(new AdminUserListModel(this))
{
}

void AdminPageState::controllerSet(ControllerParts *)
{
    // Drops the link to the previous session first; otherwise a change of controller would leave
    // followUser() running for the old one too.
    disconnect(m_userConnection);
    if (m_controller)
        m_userConnection
            = connect(m_controller->session(), &SessionState::userChanged, this, &AdminPageState::followUser);
    // userChanged reports only later changes, so the current user is read at once; without a
    // controller the actor becomes empty.
    followUser();
    startFirstLoad();
}

void AdminPageState::setSearchText(const QString &text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    emit searchTextChanged();
}

void AdminPageState::componentComplete()
{
    m_complete = true;
    startFirstLoad();
}

// Called from both controllerSet() and componentComplete(), which may come in either order: the
// earlier call finds a condition unmet and returns, the later one starts the load. The flag is
// never cleared, so a later controller change does not load again.
void AdminPageState::startFirstLoad()
{
    if (!m_complete || m_firstLoadStarted || !m_controller)
        return;
    m_firstLoadStarted = true;
    // loadFlow() never throws and stops by itself when the page goes.
    ignoreFuture(loadFlow(), QStringLiteral("Admin panel load skipped"));
}

void AdminPageState::followUser()
{
    // The menus follow the signed-in user.
    m_users->setActor(m_controller ? m_controller->session()->user() : std::nullopt);
}

void AdminPageState::setLoading(bool loading)
{
    if (loading == m_loading)
        return;
    m_loading = loading;
    emit loadingChanged();
}

void AdminPageState::setActionBusy(bool busy)
{
    if (busy == m_actionBusy)
        return;
    m_actionBusy = busy;
    emit actionBusyChanged();
}

QCoro::Task<void> AdminPageState::loadFlow()
{
    QPointer<AdminPageState> self(this);
    QPointer<ControllerParts> controller = m_controller;
    // Loads may overlap (a search, then another, a reload after an action):
    // only the answer to the latest started is shown.
    const quint64 serial = ++m_loadSerial;
    const std::optional<AppUser> user = controller ? controller->session()->user() : std::nullopt;
    // The serial is already raised at this point, so the answer to an earlier load still under way
    // cannot refill the emptied lists.
    if (!user || !user->canUseAdmin()) {
        // Without administrator rights: empty lists, and nothing is asked of the server.
        m_reports->replaceAll({});
        m_users->replaceAll({});
        setLoading(false);
        co_return;
    }
    setLoading(true);
    // A user was found above, so controller is not null here.
    QPointer<VelkariApi> api = controller->services()->api();
    const QString query = m_searchText.trimmed();
    std::exception_ptr failure;
    try {
        if (!api)
            throw std::logic_error("admin panel without an API client");
        const AdminPanelData panel = co_await api->adminPanel(query);
        if (!self)
            co_return;
        // If one search starts as serial 1 and another as 2 before the first is answered, the late
        // answer finds 1 != 2 and is dropped.
        if (serial == m_loadSerial) {
            m_reports->replaceAll(panel.reports());
            m_users->replaceAll(panel.users());
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // A later load speaks for the page, its failures included.
    if (!self || serial != m_loadSerial)
        co_return;
    if (failure)
        reportFailure(failure);
    // Only the latest load gets here; an overtaken one leaves `loading` true for its successor to
    // end.
    setLoading(false);
}

QCoro::Task<void> AdminPageState::adminActionFlow(QString action, qint64 userId)
{
    QPointer<AdminPageState> self(this);
    QPointer<ControllerParts> controller = m_controller;
    QPointer<Prompts> prompts = m_prompts;
    // No wait lies between this test and setActionBusy(true), so two quick calls cannot both pass.
    if (m_actionBusy || !controller)
        co_return;
    const int row = m_users->rowOf(userId);
    if (row < 0)
        co_return;
    // Copied, because a load may replace the rows while a dialog is open.
    const AppUser target = m_users->at(row);
    const std::optional<AppUser> actor = controller->session()->user();
    if (action == kBan || action == kUnban || action == kDelete) {
        if (!canModerateUser(actor, target)) {
            snack(QStringLiteral("Bu kullanıcı için yetkin yok."), true);
            co_return;
        }
    } else if (action == kPromote) {
        if (!canPromoteUser(actor, target)) {
            snack(QStringLiteral("Bu kullanıcı admin yapılamaz."), true);
            co_return;
        }
    } else {
        co_return;
    }

    setActionBusy(true);
    QPointer<VelkariApi> api = controller->services()->api();
    std::exception_ptr failure;
    try {
        if (!api || !prompts)
            throw std::logic_error("admin action without an API client or prompts");
        // Stays false when a dialog is cancelled or the user to promote has no e-mail; the lists
        // are then not reloaded.
        bool sent = false;
        if (action == kBan) {
            const auto reason = co_await prompts->textDialog(QStringLiteral("Neden"), QStringLiteral("Ban nedeni"));
            if (self && api && reason) {
                co_await api->banUser(target.id(), reason->trimmed());
                sent = true;
            }
        } else if (action == kUnban) {
            co_await api->unbanUser(target.id());
            sent = true;
        } else if (action == kDelete) {
            const auto answer = co_await prompts->confirm(QStringLiteral("Bu hesabı silmek istiyor musun?"));
            if (self && api && answer == true) {
                co_await api->deleteUser(target.id());
                sent = true;
            }
        } else if (target.email()) {
            // The e-mail as stored: the server matches it itself.
            co_await api->promote(*target.email());
            sent = true;
        }
        // The busy flag is still set during the reload, so the menus stay disabled until it has
        // ended.
        if (self && sent)
            co_await loadFlow();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        reportFailure(failure);
    setActionBusy(false);
}

QCoro::Task<void> AdminPageState::resolveFlow(qint64 reportId)
{
    QPointer<AdminPageState> self(this);
    QPointer<ControllerParts> controller = m_controller;
    QPointer<Prompts> prompts = m_prompts;
    // Resolving does not touch the busy flag, so it can overlap with a user action; the load
    // serial settles which reload is shown.
    if (!controller || !prompts || !m_reports->containsKey(reportId))
        co_return;
    const auto note = co_await prompts->textDialog(QStringLiteral("Not"), QStringLiteral("Bildirim notu"));
    if (!self || !note || !controller)
        co_return;
    QPointer<VelkariApi> api = controller->services()->api();
    std::exception_ptr failure;
    try {
        if (!api)
            throw std::logic_error("report resolution without an API client");
        co_await api->resolveReport(reportId, note->trimmed());
        if (!self)
            co_return;
        co_await loadFlow();
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && failure)
        reportFailure(failure);
}

} // namespace velkari
