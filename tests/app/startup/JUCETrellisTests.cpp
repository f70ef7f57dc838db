#include "QLTestSupport.h"

#include "app/startup/JUCETrellis.h"
#include "app/hooks/QLStartupHooks.h"
#include "app/startup/QLTranslations.h"

namespace
{
TEST (JUCETrellis, CommandLinesLoseBlanksAndQuotesAsTheControllerTakesThem)
{
    const std::pair<const char*, const char*> cases[] = {
        { "  \"/sounds/a b.wav\"  \r\n", "/sounds/a b.wav" },
        { "'/sounds/a.wav'", "/sounds/a.wav" },
        { "\"/sounds/a.wav", "/sounds/a.wav" },
        { "/sounds/a.wav\"", "/sounds/a.wav\"" },
        { "\t/plain\t", "/plain" },
    };

    for (auto& [given, expected] : cases)
        EXPECT_EQ (JUCETrellis::cleanCommandLine (given), expected) << given;
}

TEST (JUCETrellis, ForwardedCommandLinesReachTheControllerOnlyWhenItExists)
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::StringArray recalled;
    bool exists = false;
    auto& hooks = QLStartupHooks::get();
    hooks.controllerExists = [&] { return exists; };
    hooks.recallSourceFile = [&] (const juce::String& path) { recalled.add (path); };

    JUCETrellis app;
    app.anotherInstanceStarted ("\"/a.wav\"");
    exists = true;
    app.anotherInstanceStarted ("\"/b.wav\" ");
    EXPECT_EQ (recalled.joinIntoString (","), "/b.wav");
    EXPECT_EQ (app.getApplicationName(), "Quillon Razi");

    hooks = {};
}

// In a fresh home the first dialog holds the keyboard focus and goes, so the command manager
// finds no component and starts at the application: a main-window command such as "Show Rack
// Window" (8333) must still be active and run on the first click.
TEST (JUCETrellis, CommandsReachTheMainContentWhenNoComponentHasHadTheFocus)
{
    juce::ScopedJuceInitialiser_GUI gui;
    struct Content : juce::ApplicationCommandTarget
    {
        juce::ApplicationCommandTarget* getNextCommandTarget() override  { return nullptr; }
        void getAllCommands (juce::Array<juce::CommandID>& ids) override     { ids.add (8333); }
        void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override
        {
            info.setInfo ("Show Rack Window", "Shows the Processing Rack", "Navigation", 0);
            info.commandID = id;
        }
        bool perform (const InvocationInfo&) override  { ++performed; return true; }
        int performed = 0;
    } content;

    auto& hooks = QLStartupHooks::get();
    JUCETrellis app;
    juce::ApplicationCommandManager commands;
    commands.registerAllCommandsForTarget (&content);
    ASSERT_EQ (juce::Component::getCurrentlyFocusedComponent(), nullptr);

    juce::ApplicationCommandInfo info (0);
    EXPECT_EQ (commands.getTargetForCommand (8333, info), nullptr) << "no main content yet";

    hooks.mainCommandTarget = [&content]() -> juce::ApplicationCommandTarget* { return &content; };
    EXPECT_EQ (commands.getTargetForCommand (8333, info), &content);

    juce::TextButton button;
    button.setCommandToTrigger (&commands, 8333, true);
    EXPECT_TRUE (button.isEnabled());
    EXPECT_TRUE (commands.invoke (juce::ApplicationCommandTarget::InvocationInfo (8333), false));
    EXPECT_EQ (content.performed, 1);

    hooks = {};
}

TEST (JUCETrellis, ExceptionsAreLoggedWithTheirSource)
{
    std::runtime_error error ("disk gone");
    EXPECT_EQ (JUCETrellis::exceptionLogLines (&error, "Scan.cpp", 42).joinIntoString ("|"),
               "!----------------EXCEPTION:disk gone|File:Scan.cpp Line:42");
    EXPECT_EQ (JUCETrellis::exceptionLogLines (nullptr, "Scan.cpp", 7).joinIntoString ("|"), "File:Scan.cpp Line:7");
}

TEST (JUCETrellis, VersionComesFromTheBuildOrIsEmpty)
{
    EXPECT_EQ (JUCETrellis::versionFromBuild ("0.1.0"), "0.1.0");
    EXPECT_EQ (JUCETrellis::versionFromBuild (""), "");
    EXPECT_EQ (JUCETrellis::versionFromBuild (nullptr), "");
    EXPECT_TRUE (JUCETrellis::numbersRoundTrip());
}

TEST (JUCETrellis, TranslationsAreEnglishThenTheShippedOrElseTheSupportFolderJapanese)
{
    qltest::TempFolder resources, support;
    resources.child ("engstrings.txt").replaceWithText ("\"a\" = \"A\"");
    support.child ("jp.txt").replaceWithText ("\"c\" = \"C\"");
    EXPECT_EQ (buildTranslationText (resources.get(), support.get()), "\"a\" = \"A\"\r\"c\" = \"C\"");

    resources.child ("jp.txt").replaceWithText ("\"b\" = \"B\"");
    EXPECT_EQ (buildTranslationText (resources.get(), support.get()), "\"a\" = \"A\"\r\"b\" = \"B\"");

    resources.child ("engstrings.txt").deleteFile();
    EXPECT_EQ (buildTranslationText (resources.get(), support.get()), "\"b\" = \"B\"");
}
}
