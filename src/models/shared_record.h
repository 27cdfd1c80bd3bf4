#pragma once
// A record held once and shared by the copies of what shows it: thousands of
// dashboard rows, or the messages of one sender, would otherwise each carry a
// whole user of a dozen strings. Compares by value; an empty one reads as a
// default record but differs from a held one.
#include <memory>

namespace velkari {

template <typename T> class SharedRecord {
public:
    SharedRecord() = default;
    SharedRecord(T value)
        : m_value(std::make_shared<const T>(std::move(value)))
    {
    }

    const T &operator*() const { return m_value ? *m_value : empty(); }
    const T *operator->() const { return &**this; }
    explicit operator bool() const { return bool(m_value); }

    friend bool operator==(const SharedRecord &a, const SharedRecord &b)
    {
        return a.m_value == b.m_value || (bool(a) == bool(b) && *a == *b);
    }

private:
    static const T &empty()
    {
        static const T none;
        return none;
    }
    std::shared_ptr<const T> m_value;
};

} // namespace velkari
