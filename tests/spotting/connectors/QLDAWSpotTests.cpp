#include "SpottingTestSupport.h"

#include "spotting/connectors/QLDAWSpot.h"
#include "spotting/connectors/QLMagixSpot.h"
#include "spotting/connectors/QLProcess.h"
#include "spotting/connectors/QLPtSpot.h"
#include "spotting/connectors/QLPyramixPipes.h"

#include <stdexcept>

namespace
{
struct CountingSpotter : public QLDAWSpot
{
    bool canSpot() override  { return true; }
};

struct RegistryTest : public ::testing::Test
{
    spottest::SpottingEnvironment environment;
    qltest::LogCapture log;

    RegistryTest()  { CPyramix2ExternalDBInterchange::pollIntervalMs = 20; }
    ~RegistryTest() override
    {
        PyramixPipeImpl::shutdown();
        CPyramix2ExternalDBInterchange::pollIntervalMs = 1000;
    }
};

TEST_F (RegistryTest, CanSpotIsTrueExactlyForTheFiveConnectors)
{
    struct Case { const char* name; bool canSpot; };
    for (auto& c : { Case { "Magix", true }, Case { "Quillon Steinberg SKI", true }, Case { "Pro Tools", true },
                     Case { "Pyramix", true }, Case { "Quillon Reaper Extension", true }, Case { "Avid", false },
                     Case { "Avid Media Composer", false }, Case { "    No DAW    ", false }, Case { "Reaper", false },
                     Case { "", false } })
    {
        auto spotter = QLDAWSpot::createSpotter (c.name);
        ASSERT_NE (spotter, nullptr);
        EXPECT_EQ (spotter->canSpot(), c.canSpot) << c.name;
        EXPECT_EQ (spotter->isSpotTarget(), c.canSpot) << c.name;
    }
}

TEST_F (RegistryTest, ARegistryNameAndAFinderNameOfOneHostGiveDifferentSpotters)
{
    const auto avidWindow = QLHostWindows::declareWindow ("AvidEditorMainWndClass", "Untitled");

    auto finderName = QLDAWSpot::createSpotter ("Avid Media Composer");
    EXPECT_TRUE (finderName->isDummy());
    EXPECT_EQ ((std::uintptr_t) finderName->getWindow(), avidWindow);
    EXPECT_EQ (finderName->spot ("r", 0, 10, 0, 0, 0), -1);
    finderName->endSpotting (true);
    EXPECT_EQ (QLHostWindows::getRecordedActivations(), std::vector<std::uintptr_t> ({ avidWindow }));

    auto registryName = QLDAWSpot::createSpotter ("Avid");
    EXPECT_NE (dynamic_cast<QLAvid*> (registryName.get()), nullptr);
    EXPECT_EQ (registryName->getWindow(), nullptr);
    log.clear();
    registryName->endSpotting (true);
    EXPECT_TRUE (log.contains ("Unable to find activate - no valid HWND"));
    log.clear();
    registryName->endSpotting (false);
    EXPECT_FALSE (log.contains ("no valid HWND"));

    EXPECT_NE (dynamic_cast<QLMagixSpot*> (QLDAWSpot::createSpotter ("Magix").get()), nullptr);
    const auto proTools = QLHostWindows::declareWindow ("DigiAppWndClass", "Pro Tools | Session");
    auto pt = QLDAWSpot::createSpotter ("Pro Tools");
    EXPECT_NE (dynamic_cast<QLPtSpot*> (pt.get()), nullptr);
    EXPECT_EQ ((std::uintptr_t) pt->getWindow(), proTools);
}

TEST_F (RegistryTest, ACreatorThatThrowsGivesTheDummyAndARegistrationReplacesTheEntry)
{
    QLDAWSpot::registerSpotter ("Broken", [] () -> QLDAWSpot* { throw std::runtime_error ("no pipe"); });
    EXPECT_TRUE (QLDAWSpot::createSpotter ("Broken")->isDummy());
    EXPECT_TRUE (log.contains ("Unable to find spotting entry:Broken"));
    QLDAWSpot::registerSpotter ("Broken", {});

    QLDAWSpot::registerSpotter ("Magix", [] { return static_cast<QLDAWSpot*> (new CountingSpotter()); });
    EXPECT_NE (dynamic_cast<CountingSpotter*> (QLDAWSpot::createSpotter ("Magix").get()), nullptr);
    QLDAWSpot::registerSpotter ("Magix", createMagixSpotter);
    EXPECT_NE (dynamic_cast<QLMagixSpot*> (QLDAWSpot::createSpotter ("Magix").get()), nullptr);
}

//==============================================================================
TEST_F (RegistryTest, WindowsAreNamedByTheFirstRuleTheirClassOrTitleMatches)
{
    struct Case { const char* className; const char* title; const char* name; };
    const Case cases[] = {
        { "", "Set1 - Ableton Live 11", "Ableton Live" },
        { "", "Ableton Live 11 Suite", "Ableton Live" },
        { "", "my cubase project", "" },
        { "", "Cubase Pro 12 Project", "Nuendo" },
        { "NuendoFrameWindowClass", "", "Nuendo" },
        { "DigiAppWndClass", "Avid Media Composer", "Avid Media Composer" },
        { "DigiAppWndClass", "Edit: film", "Pro Tools" },
        { "REAPERwnd", "REAPER v7", "Reaper" },
        { "VS3UIFrame", "", "Pyramix" },
        { "Vegas.Class.Frame", "", "Vegas Pro" },
        { "", "audacity - track", "Audacity" },
        { "", "Samplitude Pro X", "Magix Sequoia" },
        { "", "Project - Wwise 2023", "Wwise" },
        { "", "Project-Wwise", "" },
        { "", "JUCE Demo!", "JUCE" },
        { "", "Native Instruments KONTAKT 7", "Kontakt" },
        { "", "Live 11", "" },
        { "", "Untitled - live 11", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (QLProcess::hostNameOfWindow (c.className, c.title), juce::String (c.name)) << c.className << "/" << c.title;
}

TEST_F (RegistryTest, TheFinderListsRunningHostsAfterNoDAWAndResetsAChoiceNotRunning)
{
    EXPECT_EQ (QLDAWSpot::getRunningDAWs(), juce::StringArray ({ "    No DAW    " }));
    EXPECT_TRUE (selectReaperIfRunning().getValue().isVoid());

    QLHostWindows::declareWindow ("REAPERwnd", "first");
    const auto second = QLHostWindows::declareWindow ("REAPERwnd", "second");
    QLHostWindows::declareWindow ("", "Audacity");
    QLProcess finder;
    EXPECT_EQ (finder.getRunningDAWNames(), juce::StringArray ({ "    No DAW    ", "Audacity", "Reaper" }));
    std::uintptr_t window = 0;
    EXPECT_TRUE (finder.getWindowForDAW ("Reaper", window));
    EXPECT_EQ (window, second);
    EXPECT_FALSE (finder.getWindowForDAW ("Pro Tools", window));
    EXPECT_TRUE (log.contains ("Unabled to get HWND from processName:Pro Tools"));
    EXPECT_EQ (selectReaperIfRunning().toString(), "Reaper");

    struct Case { const char* choice; const char* expected; };
    for (auto& c : { Case { "Audacity", "Audacity" }, Case { "Pro Tools", "    No DAW    " }, Case { "", "    No DAW    " } })
    {
        juce::Value choice (juce::var (c.choice));
        selectRunningDAW (choice);
        EXPECT_EQ (choice.toString(), juce::String (c.expected)) << c.choice;
    }
}

TEST_F (RegistryTest, AReaperWindowWhoseExtensionAnswersIsTheExtension)
{
    spottest::FakeExtension extension ("ql_reaper", spottest::FakeExtension::versionThenResponses ("reaper ext 1.1"));
    QLHostWindows::declareWindow ("REAPERwnd", "REAPER");
    EXPECT_TRUE (QLDAWSpot::getRunningDAWs().contains ("Quillon Reaper Extension"));
    EXPECT_EQ (selectReaperIfRunning().toString(), "Quillon Reaper Extension");
}

TEST_F (RegistryTest, LoggingTheTopLevelWindowsNamesEachTitleAndClass)
{
    QLHostWindows::declareWindow ("DigiAppWndClass", "Pro Tools");
    QLProcess::logTopLevelWindows();
    const auto lines = log.lines();
    const auto first = lines.indexOf ("vvvvvvvvvvvvvvvvvvvvvvv");
    ASSERT_GE (first, 0);
    EXPECT_EQ (lines[first + 1], "Window Text:Pro Tools Class Name:DigiAppWndClass");
    EXPECT_EQ (lines[first + 2], "^^^^^^^^^^^^^^^^^^^^^^");
}
}
