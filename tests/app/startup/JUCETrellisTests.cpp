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
