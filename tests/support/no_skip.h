// Included ahead of every test source: a test that cannot run fails, it
// never reports itself skipped, so a green run means every case ran.
#pragma once
#include <gtest/gtest.h>

#undef GTEST_SKIP
#define GTEST_SKIP() GTEST_FAIL() << "this test cannot run here, so it fails: "
