#include "platform/linux/store/WriteTurn.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

using platform::WriteTurn;
using namespace std::chrono_literals;

// Two turns on one file (each its own open description, as two programs are).
TEST(WriteTurn, OneTurnAtATimeAndAWaiterGoesBeforeTheOneThatJustWrote)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("registry.sqlite3-turn"));
    WriteTurn busy(file);
    WriteTurn waiter(file);
    ASSERT_TRUE(busy.usable());

    ASSERT_TRUE(busy.acquire(1s));
    EXPECT_FALSE(waiter.acquire(50ms)) << "the turn is held";

    std::mutex mutex;
    std::vector<const char *> order;
    std::thread waiting([&] {
        if (waiter.acquire(5s)) {
            std::lock_guard lock(mutex);
            order.push_back("waiter");
            waiter.release();
        }
    });
    std::this_thread::sleep_for(100ms);   // the waiter has marked itself by now
    busy.release();
    // Writing on without pause: the waiter still goes first.
    ASSERT_TRUE(busy.acquire(5s));
    {
        std::lock_guard lock(mutex);
        order.push_back("busy");
    }
    busy.release();
    waiting.join();
    EXPECT_EQ(order, (std::vector<const char *>{"waiter", "busy"}));
}

TEST(WriteTurn, WithoutALockFileEveryTurnIsGranted)
{
    WriteTurn turn(QStringLiteral("/nonexistent-folder/registry.sqlite3-turn"));
    EXPECT_FALSE(turn.usable());
    EXPECT_TRUE(turn.acquire(0ms));
    turn.release();
}
