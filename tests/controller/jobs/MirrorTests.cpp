/*
 * Checks the mirror command from its settings panel to the converted files. The fixture's hooks
 * stand in for the user and the progress thread: one edits the panel's settings and answers the
 * window, the other runs the job's body on the calling thread. The first test works with a small
 * Lua stub and looks only at what is stored and reported. The other two load the program's own
 * module instead, which takes a program folder override and an empty prepareState. Results are
 * read from the stored preference, from the output files and log through command-line tools, and
 * from the alerts and windows that were recorded.
 */
#include "../TransferTestSupport.h"
#include "ExternalTool.h"

#include "app/preferences/CantarMode.h"
#include "foundation/threads/QLFlexiProgressThread.h"
#include "scripting/host/LuaScriptingInit.h"
#include "transfer/mirror/QLMirrorComponent.h"

#include <lua.hpp>

namespace qltest
{
namespace
{
struct Mirror : public TransferFixture
{
    // The names of the modal windows in the order they were shown.
    juce::StringArray windows;
    juce::String fileType = "wav";
    // What the user changes in the panel besides the file type.
    juce::NamedValueSet edits { { "autoFadeOut", 2.5 }, { "filenameScheme", "<Filename:1>" } };
    // The answer given to each modal window: true confirms with 1, false cancels with 0.
    bool confirm = true;
    // Both start as the opposite of what the job should see, so a job that never runs fails the
    // checks.
    bool batchFlagMeanwhile = false, cantarMeanwhile = true;

    Mirror()
    {
        // The settings panel's side of the module: defaults, choices and a validation that
        // accepts everything.
        QLMirrorComponent::prepareState = [] (lua_State* L)
        {
            // Lua's require looks in package.preload before it searches for files, so "mirror"
            // resolves to this stub and the module on disk is not loaded.
            luaL_dostring (L, R"LUA(
                package.preload.mirror = function ()
                    defaultTransferPrefs = { fileType = "wav" }
                    local function choices () return { WAV = "wav" } end
                    getConversionFileTypeChoices, getFolderNamingChoices, getExistingBehavior = choices, choices, choices
                    getSampleRateChoices, getBitDepthChoices, getBitRateChoices = choices, choices, choices
                    function getFileNameLimit () return 1, 255 end
                    function getValidChoices () return true, false end
                end)LUA");
        };
    }

    // The hook, the program folder and cantarMode are global and outlive the fixture, so they are
    // reset here for the tests that follow.
    ~Mirror() override
    {
        QLMirrorComponent::prepareState = {};
        QLApplication::setProgramFolderOverride ({});
        cantarMode = false;
    }

    // Opens a library of three records and installs both hooks. They read the fixture's fields
    // when they run, so a test can change fileType, edits or confirm between two calls of
    // showMirrorWindow().
    QLAppController& mirroring()
    {
        auto& c = startWithLibrary (3);
        c.modalWindowHook = [this] (const QLAppController::CommandWindow& shown)
        {
            windows.add (shown.window.getName());
            // The log viewer comes through this hook too; the cast picks out the settings panel,
            // the only window to be edited.
            if (auto* panel = dynamic_cast<QLMirrorComponent*> (&shown.window))
            {
                // A ValueTree handle shares its data, so these writes reach the panel's settings
                // directly.
                auto settings = panel->getSettingsTree();
                settings.setProperty ("fileType", fileType, nullptr);
                for (const auto& edit : edits)
                    settings.setProperty (edit.name, edit.value, nullptr);
            }
            return confirm ? 1 : 0;
        };
        c.batchRunHook = [this, &c] (QLFlexiProgressThread& job)
        {
            // Noted while the batch is under way, because both flags are back to their former
            // values once the command returns.
            batchFlagMeanwhile = c.isBatchRunning;
            cantarMeanwhile = cantarMode;
            // Runs the work at once, so it is finished when showMirrorWindow() returns.
            job.body (&job);
        };
        return c;
    }

    // Gives an invalid tree when nothing is stored; its properties then read as void, which
    // converts to 0 or an empty string.
    juce::ValueTree stored()
    {
        auto xml = app->getXmlPreference ("mirrorSettings");
        return xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
    }
};

TEST_F (Mirror, AConfirmedPanelStoresItsSettingsWithoutFadeAndWithTheQuotedScheme)
{
    auto& c = mirroring();

    c.showMirrorWindow();

    EXPECT_EQ (windows[0], "Mirror Settings");
    // The panel was given 2.5. An absent preference would read as 0 as well, so it is the scheme
    // check below that shows something was stored.
    EXPECT_EQ ((int) stored().getProperty ("autoFadeOut"), 0);
    EXPECT_EQ (stored().getProperty ("filenameScheme").toString(), "|Filename:1|");
    // No selection: no folder is asked for.
    EXPECT_EQ (chooser.count(), 0);

    // Without a file type: the settings are not taken.
    app->setXmlPreference ("mirrorSettings", nullptr);
    fileType = "";
    c.showMirrorWindow();
    ASSERT_EQ (alerts.count(), 1);
    EXPECT_EQ (alerts.alerts()[0].title, "Internal Error");
    EXPECT_EQ (alerts.alerts()[0].text, "Unable to validate the mirror file format");

    // Cancelled: nothing more.
    confirm = false;
    // The file type is still empty, so a validation would raise a second alert. The count staying
    // at 1 shows that cancelling comes first.
    c.showMirrorWindow();
    EXPECT_EQ (alerts.count(), 1);
}

// The program's own mirror module, run by the file copier: each selected record is converted into
// the chosen folder in the panel's format, rate and depth, named by the panel's scheme; a record
// whose file is missing is logged and the log shown.
TEST_F (Mirror, TheShippedModuleConvertsEachSelectedRecordIntoTheChosenFolderAndLogsTheMissingOne)
{
    QLApplication::setProgramFolderOverride (juce::File (testPath ("binary")).getChildFile ("../../src/app"));
    // Removes the stub that the fixture's constructor installed, so that require finds the
    // program's own module.
    QLMirrorComponent::prepareState = {};
    auto& c = mirroring();
    const juce::StringArray descriptions { "Door Slam", "Glass Break", "Missing Take" };
    for (int i = 0; i < 3; ++i)
    {
        const auto file = support.child ("sounds/s" + juce::String (i) + ".wav");
        // All three files are deleted but only the first two are made again, which leaves the
        // third record without its file.
        file.deleteFile();
        if (i < 2)
            ASSERT_TRUE (runToolOrFail ({ "sox", "-n", "-r", "44100", "-b", "16", "-c", "2", file.getFullPathName(),
                                          "synth", "0.5", "sine", "440" }));
        // Brings the record in line with the new tone. The description matters most, as the scheme
        // below names the output after it.
        auto changes = boost::make_shared<QLCFDictionary>();
        changes->setString (descriptions[i], "Description");
        changes->setInt (44100, "SampleRate");
        changes->setInt (2, "Channels");
        changes->setInt (16, "BitDepth");
        library->updateRecord (ids[(size_t) i], changes);
    }
    fileType = "flac";
    edits = { { "autoFadeOut", 2.5 }, { "filenameScheme", "<Description>" }, { "useSourceRateDepth", false },
              { "sampleRate", "96000" }, { "bitDepth", "24" }, { "generateDestFolderPath", "flat" } };
    selectRows (0, 3);
    const auto destination = support.child ("mirrored");
    destination.createDirectory();
    chooser.setAnswer ({ destination });
    auto log = app->getSupportFolder().getChildFile ("mirror.sqlite");
    // Planted to show that a run replaces the old log instead of adding to it.
    log.replaceWithText ("stale log of an earlier run");
    // Switched on to show that the batch runs with it off and that it is restored afterwards.
    cantarMode = true;

    c.showMirrorWindow();
    // Lets messages that were posted during the run take effect before anything is checked.
    EXPECT_TRUE (deliverPostedMessages());

    EXPECT_EQ (chooser.requests()[0].title, "Choose where you would like the files transferred.");
    EXPECT_TRUE (batchFlagMeanwhile);
    EXPECT_FALSE (cantarMeanwhile);
    EXPECT_FALSE (c.isBatchRunning);
    EXPECT_TRUE ((bool) cantarMode);

    for (auto* name : { "Door Slam.flac", "Glass Break.flac" })
    {
        const auto file = destination.getChildFile (name);
        ASSERT_TRUE (file.existsAsFile()) << name;
        juce::String rate, channels, depth, samples;
        ASSERT_TRUE (runToolOrFail ({ "soxi", "-r", file.getFullPathName() }, &rate));
        ASSERT_TRUE (runToolOrFail ({ "soxi", "-c", file.getFullPathName() }, &channels));
        ASSERT_TRUE (runToolOrFail ({ "soxi", "-b", file.getFullPathName() }, &depth));
        ASSERT_TRUE (runToolOrFail ({ "soxi", "-s", file.getFullPathName() }, &samples));
        // Half a second at 44100 Hz is 22050 samples; converted to 96000 Hz it becomes 48000, so
        // the length proves a real resampling and not just a changed header.
        EXPECT_EQ (rate.trim() + " " + channels.trim() + " " + depth.trim() + " " + samples.trim(), "96000 2 24 48000") << name;
    }
    // Exactly two files: the missing record leaves no empty or partial output behind.
    EXPECT_EQ (destination.getNumberOfChildFiles (juce::File::findFiles), 2);

    // The missing file is the log's only row, and the viewer shows it.
    EXPECT_FALSE (log.loadFileAsString().contains ("stale log"));
    juce::String rows;
    ASSERT_TRUE (runToolOrFail ({ "sqlite3", log.getFullPathName(), "select recid from errors" }, &rows));
    EXPECT_EQ (rows.trim(), juce::String (ids[2]));
    EXPECT_EQ (windows.joinIntoString ("|"), "Mirror Settings|Mirror Log Viewer");
    // The run ends with a word of what it did, beside the viewer of what it could not.
    EXPECT_EQ (c.getBubbleText(), "Mirror finished: 2 of 3 files into " + destination.getFullPathName());
    // Reports each unexpected alert with its text, which tells more than a wrong count would.
    for (const auto& alert : alerts.alerts())
        ADD_FAILURE() << alert.title << ": " << alert.text;
}

namespace
{
/** A row's combo box of the panel, found by the row's label. */
juce::ComboBox* mirrorChoiceBox (juce::Component& panel, const juce::String& label)
{
    // A std::function, because the lambda has to call itself by name.
    std::function<juce::ComboBox* (juce::Component&)> walk = [&] (juce::Component& c) -> juce::ComboBox*
    {
        for (auto* child : c.getChildren())
        {
            if (auto* row = dynamic_cast<juce::PropertyComponent*> (child); row != nullptr && row->getName() == label)
                for (auto* part : row->getChildren())
                    if (auto* box = dynamic_cast<juce::ComboBox*> (part))
                        return box;
            if (auto* found = walk (*child))
                return found;
        }
        return nullptr;
    };
    return walk (panel);
}

// Picks an entry by its visible text, as a user would. If the text is not offered, the box keeps
// its old value and the check after the loop fails.
void mirrorChoose (QLMirrorComponent& panel, const juce::String& label, const juce::String& shown)
{
    auto* box = mirrorChoiceBox (panel, label);
    ASSERT_NE (box, nullptr) << label;
    for (int i = 0; i < box->getNumItems(); ++i)
        if (box->getItemText (i) == shown)
            box->setSelectedItemIndex (i, juce::sendNotificationSync);
    ASSERT_EQ (box->getText(), shown) << label;
    // Runs the pending rebuild now instead of waiting for the message loop. It comes last because
    // a rebuild may replace the box, so callers look it up again each time.
    panel.handleUpdateNowIfNeeded();
}
}

// The program's own module in the panel: what the user chooses stays through the rebuilds the
// choices ask for, and a stored format the mirror cannot write is refused with the rows back at
// the last accepted settings.
TEST_F (Mirror, TheShippedModuleKeepsEachAcceptedChoiceAndRefusesAFormatItCannotWrite)
{
    QLApplication::setProgramFolderOverride (juce::File (testPath ("binary")).getChildFile ("../../src/app"));
    QLMirrorComponent::prepareState = {};
    // Done before the panel is built, since its constructor is given the script that requires the
    // module.
    installLuaModuleHooks();
    QLMirrorComponent panel ("require 'mirror'", {});
    panel.setSize (600, 530);
    ASSERT_NE (panel.getOkButton(), nullptr);
    // Fetched once and read throughout, so the panel has to keep this same tree through its
    // rebuilds.
    auto settings = panel.getSettingsTree();
    EXPECT_EQ (settings.getProperty ("fileType").toString(), "wav");
    EXPECT_EQ (mirrorChoiceBox (panel, "MP3 Bit Rate:"), nullptr);   // not a format the mirror writes

    mirrorChoose (panel, "Final File Type:", "FLAC");
    mirrorChoose (panel, "Sample Rate:", "96000");
    mirrorChoose (panel, "Destination Folder Structure:", "Library / Category");
    EXPECT_EQ (settings.getProperty ("fileType").toString(), "flac");
    EXPECT_EQ (settings.getProperty ("sampleRate").toString(), "96000");
    // The row shows "Library / Category" while the settings hold the key "librarycategory"; the
    // tests choose by the first and compare the second.
    EXPECT_EQ (settings.getProperty ("generateDestFolderPath").toString(), "librarycategory");
    // The choice counts from 1, so the first file type is 1 and an unknown one, with index -1,
    // would give 0.
    EXPECT_EQ (panel.getFileTypeChoice(), QLMirrorComponent::getFileTypes().indexOf ("flac") + 1);

    // Written straight into the settings, as a stored value would be, because the row is no way to
    // choose a format the mirror does not write.
    settings.setProperty ("fileType", "mp3", nullptr);
    panel.handleUpdateNowIfNeeded();
    // The alert is posted and not shown within the update, so it is counted only after delivery.
    EXPECT_TRUE (deliverPostedMessages());
    ASSERT_EQ (alerts.count(), 1);
    EXPECT_EQ (alerts.alerts()[0].title, "ERROR");
    EXPECT_TRUE (alerts.alerts()[0].text.contains ("mp3")) << alerts.alerts()[0].text;
    EXPECT_EQ (settings.getProperty ("fileType").toString(), "flac");
    // Only the refused format goes back; the rate accepted earlier stays.
    EXPECT_EQ (settings.getProperty ("sampleRate").toString(), "96000");
    EXPECT_EQ (mirrorChoiceBox (panel, "Final File Type:")->getText(), "FLAC");
}
}
}
