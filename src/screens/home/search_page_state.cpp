/*
 * Runs the delayed user search and the friendship toggle. A text change goes through onChanged,
 * which raises m_sequence and restarts the timer; when the timer fires, searchFlow takes the
 * number of that moment along. After its wait the flow compares that number with m_sequence, and
 * an outdated one changes neither the results nor the searching flag. A successful toggle goes
 * through onChanged too, so it also outdates a search that is still running.
 */
#include "search_page_state.h"

#include "controller/dashboard_store.h"

#include "models/failure_text.h"
#include "models/ignore_future.h"

namespace velkari {

SearchPageState::SearchPageState(QObject *parent)
    : HomePageState(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(kSearchDelayMs);
    connect(&m_timer, &QTimer::timeout, this,
            [this] { ignoreFuture(searchFlow(m_sequence, m_pendingText), QStringLiteral("User search skipped")); });
}

void SearchPageState::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    emit queryChanged();
    onChanged(query);
}

void SearchPageState::onChanged(const QString &text)
{
    // Restarting the one timer cancels the search that was pending.
    ++m_sequence;
    m_pendingText = text;
    m_timer.start();
}

void SearchPageState::setSearching(bool searching)
{
    if (searching == m_searching)
        return;
    m_searching = searching;
    emit searchingChanged();
}

QCoro::Task<void> SearchPageState::searchFlow(int sequence, QString text)
{
    // The page may be destroyed during the wait below, so members are used after it only once this
    // pointer has been checked.
    QPointer<SearchPageState> self(this);
    if (sequence != m_sequence)
        co_return;
    const QString trimmed = text.trimmed();
    if (trimmed.size() < kMinimumLength) {
        m_results.replaceAll({});
        // A search still running is no longer the latest; its end would not
        // clear the flag, so the short text does.
        setSearching(false);
        co_return;
    }
    QPointer<VelkariApi> api = this->api();
    if (!api)
        co_return;
    setSearching(true);
    std::exception_ptr failure;
    try {
        const QList<AppUser> found = co_await api->searchUsers(trimmed);
        if (!self)
            co_return;
        if (sequence == m_sequence)
            m_results.replaceAll(found);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        reportFailure(failure);
    // An outdated search leaves the flag to the newer one. If search 4 ends while search 5 runs,
    // searching stays true until 5 ends.
    if (sequence == m_sequence)
        setSearching(false);
}

// Ignores a code that is not in the results or whose toggle still runs, so a double tap sends one
// request.
QCoro::Task<void> SearchPageState::toggleFriendFlow(QString code)
{
    const int row = m_results.rowOf(code);
    if (row < 0 || m_toggling.contains(code))
        co_return;
    QPointer<SearchPageState> self(this);
    QPointer<ControllerParts> controller = m_controller;
    QPointer<VelkariApi> api = this->api();
    if (!controller || !api)
        co_return;
    const AppUser user = m_results.at(row);
    const bool wasFriend = user.isFriend();
    m_toggling.insert(code);
    m_results.setBusy(code, true);
    std::exception_ptr failure;
    try {
        if (wasFriend)
            co_await api->removeFriend(code);
        else
            co_await api->addFriend(code);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // The marks go before the failure is looked at, so a failed toggle can be tried again.
    m_toggling.remove(code);
    m_results.setBusy(code, false);
    if (failure) {
        reportFailure(failure);
        co_return;
    }
    // Shown at once; the search below confirms it.
    if (m_results.containsKey(code)) {
        // The row is looked up again because a search may have replaced the results during the
        // request.
        QJsonObject flipped = m_results.at(m_results.rowOf(code)).toJson();
        flipped.insert(QStringLiteral("isFriend"), !wasFriend);
        m_results.upsert(AppUser::fromJson(flipped));
    }
    onChanged(m_query);
    if (controller)
        ignoreFuture(controller->dashboardStore()->refreshDashboard(true), QStringLiteral("Dashboard refresh skipped"));
}

} // namespace velkari
