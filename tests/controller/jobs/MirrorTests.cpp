#include "../TransferTestSupport.h"

#include "app/preferences/CantarMode.h"
#include "foundation/threads/QLFlexiProgressThread.h"
#include "transfer/mirror/QLCopyFilesJob.h"
#include "transfer/mirror/QLMirrorComponent.h"

#include <lua.hpp>

namespace qltest
{
namespace
{
struct Mirror : public TransferFixture
{
    juce::StringArray windows;
    juce::String fileType = "wav";
    bool confirm = true;
    juce::StringArray processed;
    bool batchFlagMeanwhile = false, cantarMeanwhile = true;

    Mirror()
    {
        // The settings panel's side of the module: defaults, choices and a validation that
        // accepts everything.
        QLMirrorComponent::prepareState = [] (lua_State* L)
        {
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
        // The "mirror" module of the tests: records each file, fails those named "bad".
        QLCopyFilesJob::prepareState = [] (lua_State* L)
        {
            luaL_dostring (L, R"LUA(
                package.preload.mirror = function ()
                    mirrored = {}
                    function processFile (path, metadata, folder, settings)
                        if string.find (path, "s1") then return false, "bad file" end
                        return true
                    end
                end)LUA");
        };
    }

    ~Mirror() override
    {
        QLMirrorComponent::prepareState = {};
        QLCopyFilesJob::prepareState = {};
        cantarMode = false;
    }

    QLAppController& mirroring()
    {
        auto& c = startWithLibrary (3);
        c.modalWindowHook = [this] (const QLAppController::CommandWindow& shown)
        {
            windows.add (shown.window.getName());
            if (auto* panel = dynamic_cast<QLMirrorComponent*> (&shown.window))
            {
                auto settings = panel->getSettingsTree();
                settings.setProperty ("fileType", fileType, nullptr);
                settings.setProperty ("autoFadeOut", 2.5, nullptr);
                settings.setProperty ("filenameScheme", "<Filename:1>", nullptr);
            }
            return confirm ? 1 : 0;
        };
        c.batchRunHook = [this, &c] (QLFlexiProgressThread& job)
        {
            batchFlagMeanwhile = c.isBatchRunning;
            cantarMeanwhile = cantarMode;
            job.body (&job);
        };
        return c;
    }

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
    c.showMirrorWindow();
    EXPECT_EQ (alerts.count(), 1);
}

TEST_F (Mirror, TheBatchRunsWithTheBatchFlagSetAndCantarOffAndShowsTheLogOnlyAfterErrors)
{
    auto& c = mirroring();
    selectRows (0, 3);
    chooser.setAnswer ({ xferFolder });
    auto log = app->getSupportFolder().getChildFile ("mirror.sqlite");
    log.replaceWithText ("stale log of an earlier run");
    cantarMode = true;

    c.showMirrorWindow();

    EXPECT_EQ (chooser.requests()[0].title, "Choose where you would like the files transferred.");
    EXPECT_TRUE (batchFlagMeanwhile);
    EXPECT_FALSE (cantarMeanwhile);
    EXPECT_FALSE (c.isBatchRunning);
    EXPECT_TRUE ((bool) cantarMode);
    EXPECT_FALSE (log.loadFileAsString().contains ("stale log"));
    // The second record failed: the viewer shows.
    EXPECT_EQ (windows.joinIntoString ("|"), "Mirror Settings|Mirror Log Viewer");
}
}
}
