// Test entry point: a private HOME per test binary and one JUCE GUI initialiser.
#include "demopack/DemoSession.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdio>

namespace
{
class JuceEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { juce.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce;
};
} // namespace

int main (int argc, char** argv)
{
    // The log and library files of the tests never touch the user's own.
    const TemporaryHome home ("quillmoth-test-home");
    if (home.folder() == juce::File())
    {
        std::fprintf (stderr, "cannot make a temporary HOME: the tests would touch the user's files\n");
        return 1;
    }
    ::testing::InitGoogleTest (&argc, argv);
    ::testing::AddGlobalTestEnvironment (new JuceEnvironment());
    return RUN_ALL_TESTS();
}
