#pragma once
// The one base for lists that views show: rows are found by key and changed
// in place, so a refresh that brings the same list emits no row signal, a
// changed field touches one row, and a view keeps its delegates and scroll
// position. Only `clear()` resets.
#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <algorithm>
#include <concepts>

namespace velkari {

// The part that needs the meta-object: the row count as a property.
class KeyedListModelBase : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    using QAbstractListModel::QAbstractListModel;
    int count() const { return rowCount(); }

signals:
    void countChanged();

protected:
    // Emits countChanged when the row count differs from the last one announced.
    void announceCount();

private:
    int m_announcedCount = 0;
};

// Item: a value record. Key: what identifies an item across loads (a user code,
// a group id, a message id). A subclass says how to read the key, which roles
// differ between two versions of one item, and what each role shows.
template <typename Item, typename Key = QString> class KeyedListModel : public KeyedListModelBase {
public:
    using KeyedListModelBase::KeyedListModelBase;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_items.size());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return {};
        return roleData(m_items.at(index.row()), role);
    }

    const QList<Item> &items() const { return m_items; }
    const Item &at(int row) const { return m_items.at(row); }

    // The row holding `key`, or -1.
    int rowOf(const Key &key) const
    {
        ensureIndex();
        return m_rowByKey.value(key, -1);
    }
    bool containsKey(const Key &key) const { return rowOf(key) >= 0; }

    // Makes the model hold `incoming`, in its order, by removing, inserting,
    // moving and changing rows; rows whose item did not change emit nothing.
    // A key listed twice keeps its first place. The items are moved into the
    // model, never copied: rows of thousands of items (the dashboard) would
    // otherwise cost the GUI thread a frame in copies alone.
    void replaceAll(QList<Item> incoming)
    {
        // The usual refresh brings the same keys in the same order: the rows
        // are compared in place, with no index built over thousands of keys.
        if (sameKeys(incoming)) {
            for (int i = 0; i < incoming.size(); ++i)
                updateRow(i, std::move(incoming[i]));
            return;
        }
        // Where each key goes. Without repeated keys (the usual case) the
        // incoming list itself is the target: no second list of thousands of
        // rows to allocate and fill.
        QHash<Key, int> nextRow;
        nextRow.reserve(incoming.size());
        bool repeated = false;
        for (int i = 0; i < incoming.size() && !repeated; ++i) {
            const qsizetype before = nextRow.size();
            nextRow.insert(keyOf(incoming.at(i)), i);
            repeated = nextRow.size() == before;
        }
        if (!repeated && m_items.isEmpty()) {
            // A first load: the items go in as they are, the key index with them.
            beginInsertRows(QModelIndex(), 0, int(incoming.size()) - 1);
            m_items = std::move(incoming);
            m_rowByKey = std::move(nextRow);
            m_indexValid = true;
            endInsertRows();
            announceCount();
            return;
        }
        QList<Item> next;
        if (!repeated) {
            next = std::move(incoming);
        } else {
            nextRow.clear();
            next.reserve(incoming.size());
            for (Item &item : incoming) {
                const Key key = keyOf(item);
                if (nextRow.contains(key))
                    continue;
                nextRow.insert(key, int(next.size()));
                next.append(std::move(item));
            }
        }
        incoming.clear();

        // Rows that are gone, removed in runs from the end.
        for (int row = int(m_items.size()) - 1; row >= 0;) {
            if (nextRow.contains(keyOf(m_items.at(row)))) {
                --row;
                continue;
            }
            int first = row;
            while (first > 0 && !nextRow.contains(keyOf(m_items.at(first - 1))))
                --first;
            removeRowsAt(first, row - first + 1);
            row = first - 1;
        }

        // From here on rows are placed by where they go: each current row's
        // place in `next`, kept beside the rows through every move and insert.
        // Looking rows up by key instead would rebuild the key index after
        // every move: a refresh that brings 150 conversations to the top of
        // 6,000 rows rebuilt it 150 times, a stall of frames under load.
        QList<int> targetAt;
        targetAt.reserve(next.size());
        QList<bool> present(next.size(), false), movedDown(next.size(), false);
        for (const Item &item : std::as_const(m_items)) {
            const int target = nextRow.value(keyOf(item));
            targetAt.append(target);
            present[target] = true;
        }
        auto rowGoingTo = [&targetAt](int target, int from) {
            return int(std::find(targetAt.cbegin() + from, targetAt.cend(), target) - targetAt.cbegin());
        };
        for (int i = 0; i < next.size();) {
            if (i < m_items.size() && targetAt.at(i) == i) {
                updateRow(i, std::move(next[i]));
                ++i;
                continue;
            }
            if (!present.at(i)) {
                // Consecutive new items go in as one run.
                int last = i;
                while (last + 1 < next.size() && !present.at(last + 1))
                    ++last;
                insertRowsAt(i, next.begin() + i, next.begin() + last + 1);
                for (int t = i; t <= last; ++t)
                    targetAt.insert(t, t);
                i = last + 1;
                continue;
            }
            // Rows before i are in place: the one that goes here is further down.
            const int from = rowGoingTo(i, i + 1);
            // The row here may be the one that moved (one item sent further
            // down): move it once to where it belongs rather than pulling every
            // later row up past it.
            const int here = targetAt.at(i);
            if (from == i + 1 && !movedDown.at(here)) {
                const int target = std::min(here, int(m_items.size()) - 1);
                if (target > i) {
                    movedDown[here] = true;
                    moveRow(i, target);
                    targetAt.move(i, target);
                    continue;
                }
            }
            moveRow(from, i);
            targetAt.move(from, i);
            updateRow(i, std::move(next[i]));
            ++i;
        }
        // The rows now stand in the order of `next`: its index is theirs.
        m_rowByKey = std::move(nextRow);
        m_indexValid = true;
        announceCount();
    }

    // Changes the row of the item's key, or appends the item.
    void upsert(const Item &item)
    {
        const int row = rowOf(keyOf(item));
        if (row >= 0) {
            updateRow(row, Item(item));
        } else {
            QList<Item> one{item};
            insertRowsAt(int(m_items.size()), one.begin(), one.end());
        }
        announceCount();
    }

    void insertAt(int row, const QList<Item> &items)
    {
        if (items.isEmpty())
            return;
        QList<Item> copies = items;
        insertRowsAt(std::clamp(row, 0, int(m_items.size())), copies.begin(), copies.end());
        announceCount();
    }

    bool removeKey(const Key &key)
    {
        const int row = rowOf(key);
        if (row < 0)
            return false;
        removeRowsAt(row, 1);
        announceCount();
        return true;
    }

    // The only reset: for sign-out or a page that starts over.
    void clear()
    {
        if (m_items.isEmpty())
            return;
        beginResetModel();
        m_items.clear();
        m_rowByKey.clear();
        m_indexValid = true;
        endResetModel();
        announceCount();
    }

protected:
    virtual Key keyOf(const Item &item) const = 0;
    // The roles whose shown value differs between two versions of one item;
    // empty when the row looks the same.
    virtual QList<int> changedRoles(const Item &before, const Item &after) const = 0;
    virtual QVariant roleData(const Item &item, int role) const = 0;

private:
    // Whether `incoming` holds the rows' keys, in their order.
    bool sameKeys(const QList<Item> &incoming) const
    {
        if (incoming.size() != m_items.size())
            return false;
        for (int i = 0; i < incoming.size(); ++i)
            if (keyOf(incoming.at(i)) != keyOf(m_items.at(i)))
                return false;
        return true;
    }

    void ensureIndex() const
    {
        if (m_indexValid)
            return;
        m_rowByKey.clear();
        m_rowByKey.reserve(m_items.size());
        for (int i = 0; i < m_items.size(); ++i)
            m_rowByKey.insert(keyOf(m_items.at(i)), i);
        m_indexValid = true;
    }

    void updateRow(int row, Item &&item)
    {
        // An equal row stays as it is: replacing it would release the old
        // copy's strings, thousands of frees per refresh on the GUI thread.
        if constexpr (std::equality_comparable<Item>) {
            if (m_items.at(row) == item)
                return;
        }
        const QList<int> roles = changedRoles(m_items.at(row), item);
        m_items[row] = std::move(item);
        if (!roles.isEmpty()) {
            const QModelIndex at = index(row);
            emit dataChanged(at, at, roles);
        }
    }

    // Moves [first, last) in at `row`, in one pass over the rows.
    template <typename It> void insertRowsAt(int row, It first, It last)
    {
        const int count = int(std::distance(first, last));
        beginInsertRows(QModelIndex(), row, row + count - 1);
        // Made room for in place: the list keeps spare room at the end it
        // grows at, so paging back (rows in at the top, page after page)
        // does not move every row into a fresh buffer for each page.
        m_items.insert(row, count, Item());
        for (int i = row; first != last; ++first, ++i)
            m_items[i] = std::move(*first);
        m_indexValid = false;
        endInsertRows();
    }

    void removeRowsAt(int row, int count)
    {
        beginRemoveRows(QModelIndex(), row, row + count - 1);
        m_items.remove(row, count);
        m_indexValid = false;
        endRemoveRows();
    }

    // Moves one row so that it ends up at index `to`.
    void moveRow(int from, int to)
    {
        if (from == to)
            return;
        // Qt counts the destination before the row is taken out.
        beginMoveRows(QModelIndex(), from, from, QModelIndex(), to > from ? to + 1 : to);
        m_items.move(from, to);
        m_indexValid = false;
        endMoveRows();
    }

    QList<Item> m_items;
    mutable QHash<Key, int> m_rowByKey;
    mutable bool m_indexValid = true;
};

} // namespace velkari
