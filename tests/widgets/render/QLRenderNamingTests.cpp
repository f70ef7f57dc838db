/*
 * Checks how a finished render and its stems are renamed on disk, and how metadata presets are
 * written into a record. touch() creates the files in a temporary folder and name() stores the
 * wanted name, which has to happen before findStemFiles() runs because that call takes only the
 * render. It renames as well as finds, and returns where the render now is.
 */
#include "../WidgetTestSupport.h"

#include "foundation/values/QLCFDictionary.h"
#include "widgets/render/QLRenderNaming.h"

#include <boost/make_shared.hpp>

namespace
{
struct RenderNaming : widgettest::PreferencesFixture
{
    qltest::TempFolder folder;

    juce::File touch (const juce::String& relativePath)
    {
        auto file = folder.child (relativePath);
        file.getParentDirectory().createDirectory();
        // The content records the path a file was created under, so a test can tell whether it was
        // replaced later.
        file.replaceWithText ("dummy " + relativePath);
        return file;
    }

    // Sets all three properties on each call, so a preset from an earlier step in the same test
    // does not linger.
    void name (const juce::String& baseName, bool usePreset = false, const juce::String& presetPath = {})
    {
        app->ferritePrefs.setProperty ("baseName", baseName, nullptr);
        app->ferritePrefs.setProperty ("usePreset", usePreset, nullptr);
        app->ferritePrefs.setProperty ("presetPath", presetPath, nullptr);
    }
};

TEST_F (RenderNaming, TheRenderAndItsStemsTakeTheNextFreeNumberedName)
{
    const auto take = touch ("Take.wav");
    touch ("Kick.wav");
    touch ("Kick-1.wav");
    touch ("STEMS/Take-stem1.wav");
    touch ("STEMS/Take-STEM2.wav");
    touch ("STEMS/Other-stem1.wav");
    name ("Kick");

    // Kick and Kick-1 are taken, which makes the render Kick-2. A stem swaps the leading Take for
    // that name and keeps the rest, including its case; Other-stem1 does not start with Take and
    // stays.
    const auto renamed = findStemFiles (take);
    EXPECT_EQ (renamed, folder.child ("Kick-2.wav"));
    EXPECT_TRUE (renamed.existsAsFile());
    EXPECT_FALSE (take.exists());
    EXPECT_TRUE (folder.child ("STEMS/Kick-2-stem1.wav").existsAsFile());
    EXPECT_TRUE (folder.child ("STEMS/Kick-2-STEM2.wav").existsAsFile());
    EXPECT_TRUE (folder.child ("STEMS/Other-stem1.wav").existsAsFile());
    EXPECT_EQ (folder.child ("Kick.wav").loadFileAsString(), "dummy Kick.wav");   // nothing replaced
}

TEST_F (RenderNaming, ThePresetNameWinsAndWithoutAnyNameOrFileTheRenderStays)
{
    const auto take = touch ("Take.wav");
    name ("Kick", true, "/presets/Drums.ferrite");
    // The name comes from the preset's file name without its extension, ahead of the base name
    // Kick.
    EXPECT_EQ (findStemFiles (take), folder.child ("Drums.wav"));

    const auto again = touch ("Take.wav");
    name ({}, true, {});
    EXPECT_EQ (findStemFiles (again), again);
    EXPECT_TRUE (again.existsAsFile());

    name ("Kick");
    const auto missing = folder.child ("Missing.wav");
    EXPECT_EQ (findStemFiles (missing), missing);
}

TEST_F (RenderNaming, AStemWhoseNewNameIsTakenKeepsItsOwnAndNoNameLeavesTheFolder)
{
    const auto take = touch ("Take.wav");
    touch ("STEMS/Take-stem1.wav");
    touch ("STEMS/Kick-stem1.wav");
    name ("Kick");
    // A stem name already in use does not push the render on to Kick-1; that stem is simply left
    // where it is.
    EXPECT_EQ (findStemFiles (take), folder.child ("Kick.wav"));
    EXPECT_TRUE (folder.child ("STEMS/Take-stem1.wav").existsAsFile());
    EXPECT_EQ (folder.child ("STEMS/Kick-stem1.wav").loadFileAsString(), "dummy STEMS/Kick-stem1.wav");

    // Separators and dot names cannot lead the render out of its folder.
    for (auto* hostile : { "../Escaped", "sub/../../Out", ".." })
    {
        // Created anew in each pass, as the previous pass may have renamed it.
        const auto render = touch ("Render.wav");
        name (hostile);
        const auto result = findStemFiles (render);
        EXPECT_EQ (result.getParentDirectory(), folder.get()) << hostile;
        EXPECT_TRUE (result.existsAsFile()) << hostile;
    }
    EXPECT_FALSE (folder.get().getParentDirectory().getChildFile ("Escaped.wav").exists());
}

TEST_F (RenderNaming, MetadataPresetsAreAppliedUnlessTheyAreOffOrInvalid)
{
    juce::ValueTree presets ("metadata");
    // With neither state nor valid present, the preset counts as switched on and valid.
    presets.appendChild (juce::ValueTree ("preset", { { "src", "Category" }, { "value", "DRUMS" } }), nullptr);
    presets.appendChild (juce::ValueTree ("preset", { { "src", "Library" }, { "value", "Mine" }, { "state", false } }), nullptr);
    presets.appendChild (juce::ValueTree ("preset", { { "src", "Notes" }, { "value", "x" }, { "valid", false } }), nullptr);
    presets.appendChild (juce::ValueTree ("preset", { { "src", "Description" }, { "value", "" }, { "state", true }, { "valid", true } }), nullptr);
    app->ferritePrefs.appendChild (presets, nullptr);

    auto record = boost::make_shared<QLCFDictionary>();
    record->setString ("old", "Category");
    record->setString ("Kept", "Library");
    applyRecordingMetadata (record);
    EXPECT_EQ (record->getString ("Category"), "DRUMS");
    EXPECT_EQ (record->getString ("Library"), "Kept");
    EXPECT_EQ (record->getString ("Notes", "absent"), "absent");
    // An empty value is written too; had it been skipped, the fallback "absent" would come back.
    EXPECT_EQ (record->getString ("Description", "absent"), "");

    applyRecordingMetadata (nullptr);   // nothing to do, no crash
}

} // namespace
