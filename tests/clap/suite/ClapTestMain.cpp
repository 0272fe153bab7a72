/*
 * Runs the suite's tests, then releases the loaded modules before main returns.
 */
#include "SuiteModules.h"

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    const auto result = RUN_ALL_TESTS();
    SuiteModules::release();
    return result;
}
