#pragma once
// A result that is settled once and that several coroutines may wait for: the
// token refresh that every request needing one shares, or a request raced
// against a deadline (the first to settle wins).
#include <coroutine>
#include <memory>
#include <utility>
#include <vector>

namespace velkari::detail {

template <typename T> class SharedOutcome {
public:
    bool isSettled() const { return m_settled; }

    // Only the first call counts. The waiters resume at once, in the order
    // they began to wait.
    void settle(T value)
    {
        if (m_settled)
            return;
        m_settled = true;
        m_value = std::move(value);
        const std::vector<std::coroutine_handle<>> waiting = std::exchange(m_waiting, {});
        for (std::coroutine_handle<> handle : waiting)
            handle.resume();
    }

    // Await a named local of this type (g++ 12 mishandles awaiter
    // temporaries); it keeps the outcome alive while it waits.
    struct Awaiter {
        std::shared_ptr<SharedOutcome> outcome;
        bool await_ready() const noexcept { return outcome->m_settled; }
        void await_suspend(std::coroutine_handle<> waiting) { outcome->m_waiting.push_back(waiting); }
        T await_resume() const { return outcome->m_value; }
    };

private:
    bool m_settled = false;
    T m_value{};
    std::vector<std::coroutine_handle<>> m_waiting;
};

} // namespace velkari::detail
