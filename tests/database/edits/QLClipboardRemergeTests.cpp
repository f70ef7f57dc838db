/*
 * Parses copied tables with QLClipboardRemerge into a map with one entry per file, then looks up a
 * file's values by name. Each test first creates a TemporaryApplication, which must outlive the
 * parsing.
 */
#include "QLTestSupport.h"

#include "app/preferences/QLApplication.h"
#include "database/library/QLClipboardRemerge.h"
#include "foundation/values/QLCFDictionary.h"

using namespace qltest;

namespace
{
/** A preferences model in a temporary support folder, for the system field names. */
struct TemporaryApplication
{
    // The override comes before getInstance, so that the model is requested with the temporary
    // folder already in place.
    TemporaryApplication()   { QLApplication::setSupportFolderOverride (folder.get()); app = QLApplication::getInstance(); }
    // Releases the model while its folder still exists; members are destroyed only after this
    // body.
    ~TemporaryApplication()  { app = nullptr; QLApplication::setSupportFolderOverride ({}); }

    TempFolder folder;
    QLApplication::Ptr app;
};

const char* const spreadsheet = "Filename\tDescription\tSampleRate\n"
                                "Door Slam.aif\tA heavy door\t48000\n"
                                "Rain 01.WAV\tSteady rain\t96000\n";
}

TEST (QLClipboardRemerge, TechnicalColumnsAreLeftOutAndFilesMatchWithoutCaseOrExtension)
{
    TemporaryApplication app;
    const auto map = QLClipboardRemerge::parseText (spreadsheet);
    ASSERT_EQ (map.size(), 2u);

    for (auto* name : { "door slam.AIF", "DOOR SLAM", "Door Slam.aif" })
    {
        auto found = QLClipboardRemerge::findValuesForFile (map, name);
        ASSERT_NE (found, nullptr) << name;
        // SampleRate is left out as technical, and Filename serves only to find the row.
        EXPECT_EQ (found->getAllKeys(), juce::StringArray ("Description"));
        EXPECT_EQ (found->getString ("Description"), "A heavy door");
    }

    EXPECT_NE (QLClipboardRemerge::findValuesForFile (map, "rain 01.wav"), nullptr);
    // The name must match whole: "Door Slam" is merely the beginning of this one.
    EXPECT_EQ (QLClipboardRemerge::findValuesForFile (map, "Door Slam 2.aif"), nullptr);
}

TEST (QLClipboardRemerge, TablesWithoutAFilenameColumnGiveAnEmptyMap)
{
    TemporaryApplication app;
    LogCapture log;
    for (auto* text : { "Description\tLibrary\nRain\tWeather\n", "", "\n\n" })
        EXPECT_TRUE (QLClipboardRemerge::parseText (text).empty()) << text;

    // Commas separate columns too, and the Filename heading is found in any case.
    EXPECT_EQ (QLClipboardRemerge::parseText ("FILENAME,Notes\nx.wav,kept\n").size(), 1u);
}

TEST (QLClipboardRemerge, LaterRowOfTheSameFileReplacesTheEarlier)
{
    TemporaryApplication app;
    // Both names lead to one key, so the map has a single entry and the second row wins.
    const auto map = QLClipboardRemerge::parseText ("Filename\tDescription\nhit.wav\tfirst\nHIT.WAV\tsecond\n");
    ASSERT_EQ (map.size(), 1u);
    EXPECT_EQ (QLClipboardRemerge::findValuesForFile (map, "hit")->getString ("Description"), "second");
}

TEST (QLClipboardRemerge, ReadsTheSystemClipboard)
{
    TemporaryApplication app;
    // Replaces whatever the clipboard held; both data rows must come back from it.
    juce::SystemClipboard::copyTextToClipboard (spreadsheet);
    const auto map = QLClipboardRemerge::parseClipboard();
    EXPECT_EQ (map.size(), 2u);
}
