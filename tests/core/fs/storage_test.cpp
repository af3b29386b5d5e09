#include "fs/storage.h"

#include <QtGlobal>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

#ifdef Q_OS_LINUX
// The pool adds threads on a local disk only while its work is seen to block: a system that
// counts the waits must tell them, or a cold cache is read with too few threads.
TEST(Storage, EachTimeAThreadWaitsIsCounted)
{
    const long before = ThreadWaits();
    ASSERT_GE(before, 0);
    for (int i = 0; i < 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_GE(ThreadWaits(), before + 3);
}
#endif

} // namespace
