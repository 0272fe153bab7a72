#include "support/PrivateConfigurationFolder.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    // The parameter state runs a timer, which wants a message manager.
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    testing::InitGoogleTest (&argc, argv);
    testing::AddGlobalTestEnvironment (new PrivateConfigurationFolder);
    return RUN_ALL_TESTS();
}
