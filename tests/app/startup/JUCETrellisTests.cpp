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

// The framework's reader of translations looks for a line's translation from one past the end
// of its first quoted text without checking that the line goes on: such lines are left out
// before it reads them, every other line is kept as it is, and what the framework makes of the
// kept lines is what the file says.
TEST (JUCETrellis, TranslationLinesTheFrameworkWouldReadPastAreLeftOut)
{
    struct Case { const char* line; bool kept; };
    const Case cases[] = {
        { "\"Search\" = \"Suchen\"",  true },
        { "  \"Search\"=\"Suchen\"  ", true },
        { "\"Search\"",                 false },   // no translation after the text
        { "\"Search\" = ",              false },
        { "\"Search\" = \"Such",         true },    // the translation runs to the line's end
        { "\"Sea\\\"",                  false },   // the closing quote is escaped
        { "\"\"",                       true },    // an empty text: the line is skipped
        { "\"",                          true },
        { "language: Deutsch",          true },
        { "",                           true },
    };
    for (const auto& c : cases)
    {
        int dropped = -1;
        const auto checked = checkedTranslationLines (juce::String ("\"a\" = \"A\"\n") + c.line + "\r\n\"b\" = \"B\"", dropped);
        EXPECT_EQ (dropped, c.kept ? 0 : 1) << c.line;
        EXPECT_EQ (checked, juce::String ("\"a\" = \"A\"\n") + (c.kept ? juce::String (c.line) + "\n" : juce::String()) + "\"b\" = \"B\"")
            << c.line;
        const juce::LocalisedStrings strings (checked, false);
        EXPECT_EQ (strings.translate ("a"), "A");
        EXPECT_EQ (strings.translate ("b"), "B");
    }

    // From a file: a malformed line goes, with a log line naming the file; bytes that are not
    // UTF-8 read as U+FFFD.
    qltest::TempFolder resources, support;
    const char bytes[] = "\"Search\"\n\"Stop\" = \"Halt\xfa\"\n";
    ASSERT_TRUE (resources.child ("jp.txt").replaceWithData (bytes, sizeof (bytes) - 1));
    qltest::LogCapture log;
    const juce::LocalisedStrings strings (buildTranslationText (resources.get(), support.get()), false);
    EXPECT_EQ (strings.translate ("Stop"), juce::String (L"Halt\xfffd"));
    EXPECT_EQ (strings.translate ("Search"), "Search");
    EXPECT_TRUE (log.contains ("1 malformed lines of " + resources.child ("jp.txt").getFullPathName() + " left out"));
}
}
