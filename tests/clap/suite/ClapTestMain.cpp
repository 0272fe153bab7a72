/*
 * Runs the GoogleTest tests within a PrivateConfigurationFolder environment, then releases the
 * suite's modules before returning the result.
 */
#include "SuiteModules.h"

#include "support/PrivateConfigurationFolder.h"

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    testing::AddGlobalTestEnvironment (new PrivateConfigurationFolder);
    const auto result = RUN_ALL_TESTS();
    SuiteModules::release();
    return result;
}
