// Proves the toolchain the layers rely on and the test runner every test uses:
// a task resumes on the event loop with its value, its exception reaches the
// caller, and a task that never ends fails instead of hanging.
#include <QCoroTask>
#include <QCoroTimer>
#include "task_runner.h"
#include <QTest>
#include <stdexcept>

namespace {
QCoro::Task<int> delayedValue(int v)
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    co_return v;
}

QCoro::Task<int> delayedThrow()
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    throw std::runtime_error("boom");
}
} // namespace

class ToolchainTest : public QObject {
    Q_OBJECT
private slots:
    void coroutineResumesOnEventLoop() { QCOMPARE(velkari::test::runTask(delayedValue(42)), 42); }
    void exceptionReachesAwaiter()
    {
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, velkari::test::runTask(delayedThrow()));
    }
    void neverEndingTaskTimesOut()
    {
        auto endless = []() -> QCoro::Task<int> {
            co_await QCoro::sleepFor(std::chrono::hours(1));
            co_return 0;
        };
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, velkari::test::runTask(endless(), std::chrono::milliseconds(20)));
    }
};

QTEST_GUILESS_MAIN(ToolchainTest)
#include "test_toolchain.moc"
