/*
 * Drives the mirror settings panel with a small Lua module and checks its rows, validation and
 * alerts. The prepareState hook loads the module into a panel's Lua state, so it must be set
 * before the panel is built; `require 'mirror'` then runs it. A test changes the settings tree,
 * and the panel passes the change to the script's getValidChoices, whose answer accepts it, asks
 * for a rebuild or refuses it. Rebuilds are put off, so tests call handleUpdateNowIfNeeded()
 * before they look at the rows again.
 */
#include "QLTestSupport.h"

#include "platform/alerts/QLAlertPresenter.h"
#include "transfer/mirror/QLMirrorComponent.h"

#include <lua.hpp>

namespace
{
/** A mirror module of the tests: a one-entry folder choice, numeric rates, "mp3" asking for a
    rebuild, "bad" refused, and validation calls recorded in `validated`. */
const char* const mirrorTestModule = R"LUA(
    package.preload.mirror = function ()
        defaultTransferPrefs = { fileType = "wav", interleaved = true, sampleRate = "48000", bitDepth = "24",
                                 generateDestFolderPath = "flat", xferOption = "0", filenameLimit = 31,
                                 filenameScheme = "<Filename:1>", bitRate = "320", cpuCount = 2 }
        validated = ""
        function getConversionFileTypeChoices () return { WAV = "wav", MP3 = "mp3", BAD = "bad" } end
        function getFolderNamingChoices () return { Flat = "flat" } end
        function getExistingBehavior () return { ["New Name"] = "0", ["Replace"] = "4" } end
        function getSampleRateChoices () return { ["48000"] = "48000", ["44100"] = "44100", ["192000"] = "192000" } end
        function getBitDepthChoices () return { [16] = "16", [24] = "24" } end
        function getBitRateChoices () return { ["320"] = "320", ["128"] = "128" } end
        function getFileNameLimit () return 8, 128 end
        function getValidChoices (settings, key)
            validated = validated .. key .. "=" .. tostring (settings[key]) .. ";"
            if settings[key] == "bad" then return false, "That file type is not offered" end
            if key == "fileType" then
                defaultTransferPrefs.fileType = settings.fileType
                return true, true
            end
            return true, false
        end
    end)LUA";

struct MirrorPanelFixture : public ::testing::Test
{
    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter scopedAlerts { alerts };

    MirrorPanelFixture()
    {
        qltest::prepareXServer();
        QLMirrorComponent::prepareState = [] (lua_State* L) { luaL_dostring (L, mirrorTestModule); };
    }
    // Cleared here even when a test has put in its own hook, so none reaches the next test.
    ~MirrorPanelFixture() override  { QLMirrorComponent::prepareState = {}; }

    // Walks the whole component tree depth first, parents before children, so rows nested inside
    // sections are found too.
    static std::vector<juce::PropertyComponent*> rows (juce::Component& panel)
    {
        std::vector<juce::PropertyComponent*> found;
        std::function<void (juce::Component&)> walk = [&] (juce::Component& c)
        {
            for (auto* child : c.getChildren())
            {
                if (auto* row = dynamic_cast<juce::PropertyComponent*> (child))
                    found.push_back (row);
                walk (*child);
            }
        };
        walk (panel);
        return found;
    }

    // The first row with that label, or nullptr, which tests use to show that a row is absent.
    static juce::PropertyComponent* row (juce::Component& panel, const juce::String& label)
    {
        for (auto* r : rows (panel))
            if (r->getName() == label)
                return r;
        return nullptr;
    }

    // Looks one level down for combo boxes and gives their texts in list order. `choice` is used
    // unchecked, so it must not be null.
    static juce::StringArray choicesOf (juce::PropertyComponent* choice)
    {
        juce::StringArray texts;
        for (auto* child : choice->getChildren())
            if (auto* box = dynamic_cast<juce::ComboBox*> (child))
                for (int i = 0; i < box->getNumItems(); ++i)
                    texts.add (box->getItemText (i));
        return texts;
    }

    // Leaves the Lua stack as it was. The text is copied before the pop, since Lua owns the
    // characters it points to; a nil global gives an empty string.
    static juce::String luaGlobal (QLMirrorComponent& panel, const char* name)
    {
        auto* L = panel.getLuaState();
        lua_getglobal (L, name);
        const juce::String text = lua_tostring (L, -1) != nullptr ? lua_tostring (L, -1) : "";
        lua_pop (L, 1);
        return text;
    }
};

TEST_F (MirrorPanelFixture, RowsComeFromTheScriptsChoices)
{
    QLMirrorComponent panel ("require 'mirror'", {});
    panel.setSize (600, 530);

    EXPECT_EQ (panel.getSettingsTree().getType().toString(), "mirrorSettings");
    EXPECT_EQ (panel.getSettingsTree().getProperty ("fileType").toString(), "wav");
    EXPECT_EQ (panel.getPropertyPanel().getSectionNames(),
               juce::StringArray ({ "Transfer Preferences", "Filenaming", "Sample Rate / Bit Depth" }));
    EXPECT_EQ (rows (panel).size(), 17u);   // no "MP3 Bit Rate:" while the type is "wav"
    EXPECT_EQ (row (panel, "MP3 Bit Rate:"), nullptr);

    // A single choice cannot be changed; sorted texts follow text order, not numbers.
    ASSERT_NE (row (panel, "Destination Folder Structure:"), nullptr);
    EXPECT_FALSE (row (panel, "Destination Folder Structure:")->isEnabled());
    EXPECT_TRUE (row (panel, "Final File Type:")->isEnabled());
    // Compared as text, "192000" comes first because "1" sorts before "4".
    EXPECT_EQ (choicesOf (row (panel, "Sample Rate:")), juce::StringArray ({ "192000", "44100", "48000" }));
    EXPECT_EQ (choicesOf (row (panel, "Bit Depth:")), juce::StringArray ({ "16", "24" }));

    auto* limitRow = row (panel, "Filename Limit");
    ASSERT_NE (limitRow, nullptr);
    juce::Slider* limit = nullptr;
    for (auto* child : limitRow->getChildren())
        if (auto* slider = dynamic_cast<juce::Slider*> (child))
            limit = slider;
    ASSERT_NE (limit, nullptr);
    EXPECT_EQ (limit->getMinimum(), 8.0);
    EXPECT_EQ (limit->getMaximum(), 128.0);
    ASSERT_NE (panel.getOkButton(), nullptr);
    EXPECT_EQ (alerts.count(), 0);
}

TEST_F (MirrorPanelFixture, ChangesAreValidatedByTheScript)
{
    QLMirrorComponent panel ("require 'mirror'", {});
    panel.setSize (600, 530);
    // A ValueTree is a handle to shared data, so this copy changes the panel's own settings, and
    // listeners are called within setProperty.
    auto settings = panel.getSettingsTree();

    // A change that asks for a rebuild: the MP3 row appears once the rows are rebuilt.
    settings.setProperty ("fileType", "mp3", nullptr);
    // The script has already been asked, but the rows are still the old ones: validation happens
    // at once, the rebuild later.
    EXPECT_TRUE (luaGlobal (panel, "validated").contains ("fileType=mp3;"));
    EXPECT_EQ (row (panel, "MP3 Bit Rate:"), nullptr);
    panel.handleUpdateNowIfNeeded();
    EXPECT_NE (row (panel, "MP3 Bit Rate:"), nullptr);

    // One that does not: no rebuild, so no MP3 row goes or comes.
    settings.setProperty ("stripIllegals", true, nullptr);
    panel.handleUpdateNowIfNeeded();
    EXPECT_NE (row (panel, "MP3 Bit Rate:"), nullptr);

    // An invalid one: its text in an "ERROR" box, and the rows rebuilt from the defaults.
    settings.setProperty ("fileType", "bad", nullptr);
    // The defaults still hold "mp3" from the accepted change above, so that is what the setting
    // goes back to, not the first "wav".
    panel.handleUpdateNowIfNeeded();
    EXPECT_EQ (settings.getProperty ("fileType").toString(), "mp3");
    ASSERT_TRUE (qltest::waitUntil ([&] { return alerts.count() == 1; }));
    EXPECT_EQ (alerts.alerts()[0].title, "ERROR");
    EXPECT_EQ (alerts.alerts()[0].text, "That file type is not offered");
}

TEST_F (MirrorPanelFixture, TheReplacingModeAsksAndCancelGoesBackToNewNames)
{
    QLMirrorComponent panel ("require 'mirror'", {});
    auto settings = panel.getSettingsTree();

    // Set before the change, because the warning is asked and answered inside setProperty.
    alerts.setAnswer (1);   // Cancel
    settings.setProperty ("xferOption", "4", nullptr);
    ASSERT_GE (alerts.count(), 1);
    EXPECT_EQ (alerts.alerts()[0].title, "Replacement Warning");
    EXPECT_EQ (alerts.alerts()[0].text, "Using this option will replace any files that would be named the same in the destination path."
                                        "  Are you sure you want to continue?");
    EXPECT_EQ ((int) settings.getProperty ("xferOption"), 0);
    // Both values reach the script in turn: the requested 4 first, then the 0 that Cancel puts
    // back.
    EXPECT_TRUE (luaGlobal (panel, "validated").endsWith ("xferOption=4;xferOption=0;"));

    alerts.setAnswer (0);   // OK keeps it
    // Cancel left 0 behind, so "4" is a change again; juce does not tell listeners about an equal
    // value.
    settings.setProperty ("xferOption", "4", nullptr);
    EXPECT_EQ ((int) settings.getProperty ("xferOption"), 4);
}

TEST_F (MirrorPanelFixture, StoredSettingsOverrideDefaultsUnlessNotApplicable)
{
    juce::ValueTree stored ("mirrorSettings");
    stored.setProperty ("sampleRate", "44100", nullptr);
    // This text marks a value to be skipped, so the default "24" stays, while "44100" above
    // replaces "48000".
    stored.setProperty ("bitDepth", "Not Applicable", nullptr);
    QLMirrorComponent panel ("require 'mirror'", stored);

    EXPECT_EQ (panel.getSettingsTree().getProperty ("sampleRate").toString(), "44100");
    EXPECT_EQ (panel.getSettingsTree().getProperty ("bitDepth").toString(), "24");
    // The script's defaults now hold the merged settings, so a rebuild keeps them.
    auto* L = panel.getLuaState();
    // The chunk's result stays on top of the stack, where index -1 reads it; lua_settop clears it
    // afterwards.
    luaL_dostring (L, "return defaultTransferPrefs.sampleRate");
    EXPECT_STREQ (lua_tostring (L, -1), "44100");
    lua_settop (L, 0);
    EXPECT_EQ (panel.getFileTypeChoice(), 1);
}

TEST_F (MirrorPanelFixture, AScriptThatFailsLeavesCancelAlone)
{
    // Replaces the fixture's hook before the panel is built. The error is raised when the panel's
    // script calls require, so no defaults, choices or rows come of it.
    QLMirrorComponent::prepareState = [] (lua_State* L) { luaL_dostring (L, "package.preload.mirror = function () error ('no mirror here') end"); };
    QLMirrorComponent panel ("require 'mirror'", {});
    panel.setSize (600, 530);

    EXPECT_EQ (panel.getOkButton(), nullptr);
    EXPECT_TRUE (rows (panel).empty());
    EXPECT_FALSE (panel.getPropertyPanel().isVisible());
    EXPECT_EQ (panel.getSettingsTree().getNumProperties(), 0);
    ASSERT_TRUE (qltest::waitUntil ([&] { return alerts.count() == 1; }));
    EXPECT_TRUE (alerts.alerts()[0].text.startsWith ("[ ERROR ] 1:"));
    EXPECT_TRUE (alerts.alerts()[0].text.contains ("no mirror here"));

    // Escape is Cancel's shortcut, and Cancel ends the modal state with 0.
    EXPECT_TRUE (panel.getCancelButton().isRegisteredForShortcut (juce::KeyPress (juce::KeyPress::escapeKey)));
    panel.addToDesktop (0);
    panel.setVisible (true);
    // -1 stands for "not finished", as 0 is the result expected from Cancel. triggerClick() is
    // delivered through the message loop, so the result has to be waited for.
    int result = -1;
    panel.enterModalState (false, juce::ModalCallbackFunction::create ([&result] (int r) { result = r; }));
    panel.getCancelButton().triggerClick();
    ASSERT_TRUE (qltest::waitUntil ([&] { return result != -1; }));
    EXPECT_EQ (result, 0);
}
}
