// Test entry point: a private HOME per test binary and one JUCE GUI initialiser.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <string>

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

/** Points HOME at a fresh temp folder and returns it, so the log and library files of the tests
    never touch the user's own. */
std::string usePrivateHome()
{
    std::string pattern = "/tmp/quillmoth-test-home-XXXXXX";
    if (mkdtemp (pattern.data()) == nullptr)
        return {};
    setenv ("HOME", pattern.c_str(), 1);
    unsetenv ("XDG_CONFIG_HOME");
    return pattern;
}
} // namespace

int main (int argc, char** argv)
{
    const auto home = usePrivateHome();
    ::testing::InitGoogleTest (&argc, argv);
    ::testing::AddGlobalTestEnvironment (new JuceEnvironment());
    const int result = RUN_ALL_TESTS();
    if (! home.empty())
        juce::File (home).deleteRecursively();
    return result;
}
