#pragma once
// A one-shot result that coroutines can wait for and that plain callbacks
// settle: the bridge between Qt signals (a reply finished, a frame arrived,
// stop() was called) and the coroutines of the hub connection.
//
// Settling is idempotent (the first resolve or reject wins) and waiters resume
// in a later turn of the event loop, never inside the callback that settled
// them: a resumed coroutine may tear down the very socket whose signal is
// still being delivered.
#include <QCoroTask>
#include <QTimer>
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace velkari::signalr::detail {

template <typename T> class Deferred {
    using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

    struct State {
        std::optional<Stored> value;
        std::exception_ptr error;
        bool done = false;
        std::vector<std::coroutine_handle<>> waiters;
    };

    class Awaiter {
    public:
        explicit Awaiter(std::shared_ptr<State> state)
            : m_state(std::move(state))
        {
        }
        bool await_ready() const noexcept { return m_state->done; }
        void await_suspend(std::coroutine_handle<> waiter) { m_state->waiters.push_back(waiter); }
        T await_resume() const
        {
            if (m_state->error)
                std::rethrow_exception(m_state->error);
            if constexpr (!std::is_void_v<T>)
                return *m_state->value;
        }

    private:
        std::shared_ptr<State> m_state;
    };

public:
    Deferred()
        : m_state(std::make_shared<State>())
    {
    }

    bool isDone() const { return m_state->done; }

    template <typename U = T>
    requires(!std::is_void_v<U>) void resolve(U value)
    {
        if (m_state->done)
            return;
        m_state->value.emplace(std::move(value));
        settle();
    }

    template <typename U = T>
    requires std::is_void_v<U>
    void resolve()
    {
        if (m_state->done)
            return;
        m_state->value.emplace();
        settle();
    }

    void reject(std::exception_ptr error)
    {
        if (m_state->done)
            return;
        m_state->error = std::move(error);
        settle();
    }

    template <typename E> void reject(E error) { reject(std::make_exception_ptr(std::move(error))); }

    Awaiter operator co_await() const { return Awaiter(m_state); }

private:
    void settle()
    {
        m_state->done = true;
        auto waiters = std::exchange(m_state->waiters, {});
        for (auto waiter : waiters)
            QTimer::singleShot(0, [waiter] { waiter.resume(); });
    }

    std::shared_ptr<State> m_state;
};

// Settles `target` with the outcome of `task`. The returned task is meant to be
// dropped: it then runs detached and, catching everything, never leaks an
// exception. It touches nothing but the deferred's shared state.
template <typename T> QCoro::Task<void> settleFrom(QCoro::Task<T> task, Deferred<T> target)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            target.resolve();
        } else {
            T value = co_await std::move(task);
            target.resolve(std::move(value));
        }
    } catch (...) {
        target.reject(std::current_exception());
    }
}

} // namespace velkari::signalr::detail
