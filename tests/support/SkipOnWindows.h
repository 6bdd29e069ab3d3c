// Ends the running test as skipped on Windows, with the reason, for tests of
// what only POSIX systems have (mode bits, symbolic links made by the test,
// shell resource limits, /dev/full). Does nothing elsewhere.
#pragma once

#include <gtest/gtest.h>

#ifdef _WIN32
#define TBL_SKIP_ON_WINDOWS(reason) GTEST_SKIP() << (reason)
#else
#define TBL_SKIP_ON_WINDOWS(reason) static_cast<void>(0)
#endif
