#pragma once
// The "Ara" page: a search 320 ms after the text last changed, for at least
// three characters after trimming; only the answer for the latest change is
// applied. Friendship toggles flip the row at once and search again.
#include "home_page_state.h"
#include "operation.h"
#include "search_result_model.h"

#include <QCoroTask>
#include <QSet>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

namespace velkari {

class SearchPageState : public velkari::HomePageState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(bool searching READ searching NOTIFY searchingChanged)
    Q_PROPERTY(velkari::SearchResultModel *results READ results CONSTANT)

public:
    static constexpr int kSearchDelayMs = 320;
    static constexpr int kMinimumLength = 3;

    explicit SearchPageState(QObject *parent = nullptr);

    QString query() const { return m_query; }
    // Every change of the text starts a new delayed search.
    void setQuery(const QString &query);
    bool searching() const { return m_searching; }
    SearchResultModel *results() { return &m_results; }
    int sequence() const { return m_sequence; }
    bool searchPending() const { return m_timer.isActive(); }

    // Never throws: failures end as error snacks.
    QCoro::Task<void> toggleFriendFlow(QString code);
    Q_INVOKABLE velkari::Operation *toggleFriend(const QString &code)
    {
        return Operation::start(toggleFriendFlow(code));
    }

signals:
    void queryChanged();
    void searchingChanged();

private:
    void onChanged(const QString &text);
    QCoro::Task<void> searchFlow(int sequence, QString text);
    void setSearching(bool searching);

    QString m_query;
    QString m_pendingText;
    int m_sequence = 0;
    bool m_searching = false;
    QTimer m_timer;
    SearchResultModel m_results;
    QSet<QString> m_toggling;
};

} // namespace velkari
