#include "QLTestSupport.h"

#include "app/services/QLApplication.h"
#include "tags/services/QLAutoLookup.h"

using namespace qltest;

TEST (QLAutoLookup, LocatesStoredPathsWithoutAssertions)
{
    TempFolder folder;
    const auto present = folder.child ("Door.wav");
    present.replaceWithText ("x");

    LogCapture log;
    EXPECT_EQ (QLAutoLookup::locateFile (present.getFullPathName()), present);
    EXPECT_EQ (QLAutoLookup::locateFile (folder.child ("Gone.wav").getFullPathName()), folder.child ("Gone.wav"));
    EXPECT_EQ (QLAutoLookup::locateFile ("relative/Door.wav"), juce::File());
    EXPECT_FALSE (QLAutoLookup::locateFile ("https://example.com/door.wav").exists());
    EXPECT_FALSE (log.contains ("JUCE Assertion"));
}

namespace
{
struct AutoLookupPresets : ::testing::Test
{
    AutoLookupPresets()
    {
        QLApplication::setSupportFolderOverride (support.get());
        app = QLApplication::getInstance();
    }

    ~AutoLookupPresets() override
    {
        app->extraPrefs.removeAllChildren (nullptr);
        app = nullptr;
        QLApplication::setSupportFolderOverride ({});
    }

    void addPreset (const juce::String& source, const juce::String& dest, juce::var state = {})
    {
        auto presets = app->extraPrefs.getOrCreateChildWithName ("relinkpresets", nullptr);
        juce::ValueTree item ("item");
        item.setProperty ("source", source, nullptr);
        item.setProperty ("dest", dest, nullptr);
        if (! state.isVoid())
            item.setProperty ("state", state, nullptr);
        presets.appendChild (item, nullptr);
    }

    juce::ScopedJuceInitialiser_GUI gui;
    TempFolder support, dir;
    QLApplication::Ptr app;
};

TEST_F (AutoLookupPresets, APresetFindsTheFileOrItsOtherTypeInItsNewFolder)
{
    addPreset ("/Volumes/SFX", dir.get().getFullPathName());
    const auto wav = dir.child ("a.wav");
    wav.replaceWithText ("x");
    EXPECT_EQ (QLAutoLookup::locateFile ("/Volumes/SFX/a.wav"), wav);

    const auto flac = dir.child ("b.flac");
    flac.replaceWithText ("x");
    EXPECT_EQ (QLAutoLookup::locateFile ("/Volumes/SFX/b.wav"), flac);

    // Nothing found keeps the stored location.
    EXPECT_EQ (QLAutoLookup::locateFile ("/Volumes/SFX/none.wav").getFileName(), "none.wav");
}

TEST_F (AutoLookupPresets, PresetsAreTriedInOrderAndOnlyWhenOnWithASource)
{
    TempFolder second;
    const auto wav = second.child ("Sub/a.wav");
    wav.getParentDirectory().createDirectory();
    wav.replaceWithText ("x");
    dir.child ("Sub").createDirectory();

    addPreset ("", dir.get().getFullPathName());
    addPreset ("/Volumes/SFXOFF", dir.get().getFullPathName(), 0);
    addPreset ("/Volumes/SFXOFF", second.get().getFullPathName());   // "state" absent reads as on
    EXPECT_EQ (QLAutoLookup::locateFile ("/Volumes/SFXOFF/Sub/a.wav"), wav);
    EXPECT_EQ (QLAutoLookup::applyRelinkPresets ("/Volumes/Elsewhere/Sub/a.wav"), juce::File());
}

TEST (QLAutoLookup, OtherTypesFollowTheExtensionOfTheStoredFile)
{
    EXPECT_EQ (QLAutoLookup::otherExtensionsFor (".wav"), juce::StringArray ({ ".flac", ".ogg", ".mp3" }));
    EXPECT_EQ (QLAutoLookup::otherExtensionsFor (".flac"), juce::StringArray ({ ".wav" }));
    EXPECT_EQ (QLAutoLookup::otherExtensionsFor (".mp3"), juce::StringArray ({ ".wav", ".flac", ".ogg" }));
    EXPECT_TRUE (QLAutoLookup::otherExtensionsFor (".aif").isEmpty());
}
}
