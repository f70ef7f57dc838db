/*
 * Checks the parts of QLSamplerStateFiles that need no sampler engine: the drop filter, the recent
 * files tree, the library folder lookup and the matrix text made from a channel selection.
 * Settings live in plain ValueTrees built by each test, and a recording chooser stands in for the
 * file dialog so that its requests can be counted and read back. The recents and library tests run
 * in steps on one tree, so the path or entries left by one step are the starting point of the
 * next.
 */
#include "QLTestSupport.h"

#include "foundation/audio/QLMonitorMatrixSettings.h"
#include "platform/choosers/QLChooserPresenter.h"
#include "sampler/pages/files/QLSamplerStateFiles.h"

namespace
{
TEST (SamplerFileOperations, TheDropFilterTakesOneStateFileOfEitherKindInAnyCase)
{
    struct Case { juce::StringArray files; bool accepted; };
    // An empty drop passes, two state files fail although each would pass alone, and just the last
    // extension counts: kit.ferrite.wav is a wav file.
    const Case cases[] = {
        { {}, true },
        { { "/sounds/KIT.FERRITE" }, true },
        { { "/sounds/kit.Fe88" }, true },
        { { "/sounds/kit.ferrite", "/sounds/other.ferrite" }, false },
        { { "/sounds/door.wav" }, false },
        { { "/sounds/kit.ferrite.wav" }, false },
    };
    for (auto& c : cases)
        EXPECT_EQ (QLSamplerStateFiles::acceptsDroppedFiles (c.files), c.accepted) << c.files.joinIntoString (",");

    EXPECT_TRUE (QLSamplerStateFiles::isPresetFile (juce::File ("/sounds/KIT.FERRITE")));
    EXPECT_FALSE (QLSamplerStateFiles::isPatchFile (juce::File ("/sounds/KIT.FERRITE")));
    EXPECT_TRUE (QLSamplerStateFiles::isPatchFile (juce::File ("/sounds/backup.FE88")));
}

TEST (SamplerFileOperations, RecentFilesAreNewestFirstOncePerPathAndTenAtMost)
{
    juce::ValueTree recents ("recents");
    const juce::File a ("/presets/a.ferrite");
    // Three notes for two paths: noting a again moves it back to the front instead of adding a
    // third entry.
    QLSamplerStateFiles::noteRecent (recents, "open", a);
    QLSamplerStateFiles::noteRecent (recents, "save", juce::File ("/presets/b.fe88"));
    QLSamplerStateFiles::noteRecent (recents, "open", a);

    ASSERT_EQ (recents.getNumChildren(), 2);
    EXPECT_TRUE (recents.getChild (0).hasType ("open"));
    EXPECT_EQ (recents.getChild (0)["path"].toString(), a.getFullPathName());
    EXPECT_TRUE (recents.getChild (1).hasType ("save"));

    // Ten new paths on top of the two present would make twelve, so the cap has to drop two from
    // the old end.
    for (int i = 0; i < 10; ++i)
        QLSamplerStateFiles::noteRecent (recents, "open", juce::File ("/presets/n" + juce::String (i) + ".fe88"));
    ASSERT_EQ (recents.getNumChildren(), 10);
    EXPECT_EQ (recents.getChild (0)["path"].toString(), "/presets/n9.fe88");
    EXPECT_EQ (recents.getChild (9)["path"].toString(), "/presets/n0.fe88");   // a and b fell off
}

TEST (SamplerFileOperations, TheLibraryFolderIsMadeAgainOrAskedFor)
{
    qltest::TempFolder support;
    QLRecordingChooserPresenter chooser;
    // Declared after the chooser it refers to, so it is destroyed first and never outlives it.
    QLScopedChooserPresenter installed (chooser);
    juce::ValueTree prefs ("ferritePrefs");

    // Deleted, with its parent still there: made again without asking.
    const auto library = support.child ("Ferrite");
    prefs.setProperty ("libraryPath", library.getFullPathName(), nullptr);
    EXPECT_EQ (QLSamplerStateFiles::findLibraryFolder (prefs), library);
    EXPECT_TRUE (library.isDirectory());
    EXPECT_EQ (chooser.count(), 0);

    // Its parent gone too: the user is asked; a cancel gives no folder and keeps the setting.
    const auto gone = support.child ("gone").getChildFile ("Ferrite");
    prefs.setProperty ("libraryPath", gone.getFullPathName(), nullptr);
    EXPECT_EQ (QLSamplerStateFiles::findLibraryFolder (prefs), juce::File());
    ASSERT_EQ (chooser.count(), 1);
    const auto request = chooser.requests()[0];
    EXPECT_EQ (request.title, "Please choose your new ferrite library path");
    EXPECT_EQ (request.mode, QLChooserRequest::Mode::openFolders);
    EXPECT_EQ (request.initialLocation, juce::File());
    EXPECT_FALSE (gone.exists());
    EXPECT_EQ (prefs["libraryPath"].toString(), gone.getFullPathName());

    // A folder picked is stored.
    const auto picked = support.child ("Picked");
    picked.createDirectory();
    // The setting still names the folder that is gone, so the next lookup asks again and now gets
    // this answer.
    chooser.setAnswer ({ picked });
    EXPECT_EQ (QLSamplerStateFiles::findLibraryFolder (prefs), picked);
    EXPECT_EQ (prefs["libraryPath"].toString(), picked.getFullPathName());
}

TEST (SamplerFileOperations, AChannelSelectionMapsItsRowsToTheFirstOutputs)
{
    juce::BigInteger channels;
    channels.setBit (2);
    channels.setBit (3);
    channels.setBit (30);   // above the matrix: ignored

    QLMonitorMatrixSettings matrix;
    matrix.fromXmlText (QLSamplerStateFiles::monitorMatrixFor (channels));
    // Selected channels are packed in rising order: bit 2 goes to output 0 and bit 3 to output 1.
    // The other rows get an empty routing but keep full volume and stay unmuted.
    for (int row = 0; row < QLMonitorMatrixSettings::numLegs; ++row)
    {
        const auto& leg = matrix.legs[(size_t) row];
        EXPECT_EQ (leg.volume, 1.0f) << row;
        EXPECT_FALSE (leg.muted) << row;
        juce::BigInteger expected;
        if (row == 2) expected.setBit (0);
        if (row == 3) expected.setBit (1);
        EXPECT_EQ (leg.routing, expected) << row;
    }
    EXPECT_FALSE (matrix.reverse);
}
}
