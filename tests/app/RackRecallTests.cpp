#include "CommandSweep.h"
#include "ProgramOnItsDisplay.h"

#include "rack/catalogue/QLPlugInDatabase.h"
#include "rack/controller/QLVSTHQController.h"
#include "rack/state/RackStatePlist.h"
#include "rack/window/QLVSTRackContentComponent.h"
#include "rack/window/QLVSTRackRow.h"
#include "foundation/values/QLCFArray.h"
#include "foundation/values/QLCFDictionary.h"

#include <atomic>
#include <memory>

namespace
{
using RackRecall = sweep::CommandSweep;

/** The plug-in in the support folder's catalogue as the scanner puts it there: the rack recalls
    catalogued libraries only. */
void catalogue (const juce::PluginDescription& d)
{
    auto entry = boost::make_shared<QLCFDictionary>();
    entry->setString (d.manufacturerName, "manufacturer");
    entry->setInt64 (d.uniqueId, "pluginID");
    entry->setString ("VST", "format");
    entry->setString (d.version, "version");
    entry->setString (d.name, "product_name");
    entry->setInt64 (0, "isSynth");
    entry->setInt64 (0, "isShell");
    entry->setString ("Effect", "category");
    entry->setInt64 (d.numInputChannels, "numInputChannels");
    entry->setInt64 (d.numOutputChannels, "numOutputChannels");
    entry->setString (juce::File (d.fileOrIdentifier).getFileNameWithoutExtension(), "finder_name");
    entry->setString (d.fileOrIdentifier, "pluginpath");
    entry->setString ("VST-" + d.name + "-" + juce::String::toHexString (d.uniqueId), "identifier");
    entry->setString ("VST", "plugintype");
    QLPlugInDatabase catalogue;
    catalogue.addPlugInDescription (entry);
}

// A plug-in put into the rack is in the last rack state the program leaves when it closes; the
// next start recalls it into its slot while "Recall rack state on launch" is ticked, and the
// rack's Recall Last brings it back too. View > Show Rack Window is ticked while the rack holds a
// plug-in, once its window has been shown in this run: not at a start that recalled one.
TEST_F (RackRecall, ThePlugInOfTheRackBeforeTheCloseComesBackAtTheNextStartAndWithRecallLast)
{
    auto showRackTicked = []
    {
        juce::ApplicationCommandInfo info (8333);
        return HQInitializer::getCommandManager()->getTargetForCommand (8333, info) != nullptr
               && (info.flags & juce::ApplicationCommandInfo::isTicked) != 0;
    };
    closesModalWindows = false;
    auto app = QLApplication::getInstance();
    app->v5Prefs.setProperty ("scanForNewPlugins", false, nullptr);
    ASSERT_NO_FATAL_FAILURE (start());

    auto showRack = [&]
    {
        ASSERT_TRUE (HQInitializer::getCommandManager()->invokeDirectly (8333, false));
        ASSERT_TRUE (qltest::waitUntil ([&]
        {
            auto& desktop = juce::Desktop::getInstance();
            for (int i = 0; i < desktop.getNumComponents(); ++i)
                if (desktop.getComponent (i)->getName() == "Processing Rack" && desktop.getComponent (i)->isShowing())
                    return true;
            return false;
        }, 60.0));
    };
    ASSERT_NO_FATAL_FAILURE (showRack());

    auto rack = QLVSTHQController::getInstance();
    auto* format = rack->getFormat ("VST");
    ASSERT_NE (format, nullptr);
    juce::OwnedArray<juce::PluginDescription> found;
    format->findAllTypesForFile (found, "/usr/lib/vst/3BandEQ-vst.so");
    ASSERT_FALSE (found.isEmpty());
    catalogue (*found[0]);
    ASSERT_TRUE (rack->openPlugInInSlot (*found[0], format, 0, false, false).wasOk());
    const auto name = rack->getSlotEffect (0)->getName();
    // What the user sees in the rack before closing: the plug-in in its slot's chain.
    ASSERT_TRUE (qltest::waitUntil ([&] { return rack->copyRackState()->count() > 0; }, 60.0));
    EXPECT_TRUE (showRackTicked());

    // The program closes and starts again; the rack it left comes back at the start, with no
    // command given and the rack window left closed.
    const auto last = app->getSupportFolder().getChildFile ("lastdspstate.plist");
    auto restart = [&]
    {
        closeWindowsOpenedSince ({});
        if (auto* commands = HQInitializer::getCommandManager())
            commands->setFirstCommandTarget (nullptr);
        initializer = nullptr;
        QLAppController::deleteInstance();
        QLAppController::permitNewInstance();
        window = nullptr;
        content = nullptr;
        ASSERT_TRUE (last.existsAsFile());
        EXPECT_TRUE (last.loadFileAsString().contains (name)) << last.loadFileAsString().substring (0, 400);

        rack->closeAllPlugIns (false);
        ASSERT_EQ (rack->getSlotEffect (0), nullptr);
        expectedRows = 3;
        initializer = new HQInitializer();
        ASSERT_TRUE (initializer->isComplete());
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents() && window == nullptr; ++i)
            window = dynamic_cast<MainWindow*> (juce::Desktop::getInstance().getComponent (i));
        ASSERT_NE (window, nullptr);
        content = window->getContent();
    };
    auto rackWindow = [&]() -> juce::DocumentWindow*
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* shown = dynamic_cast<juce::DocumentWindow*> (desktop.getComponent (i)); shown != nullptr && shown->getName() == "Processing Rack")
                return shown;
        return nullptr;
    };

    {
        ASSERT_NO_FATAL_FAILURE (restart());
        ASSERT_TRUE (qltest::waitUntil ([&] { return rack->getSlotEffect (0) != nullptr; }, 60.0));
        EXPECT_EQ (rack->getSlotEffect (0)->getName(), name);
        auto* unopened = rackWindow();
        EXPECT_TRUE (unopened == nullptr || ! unopened->isShowing()) << "the recall opened the rack window";
        EXPECT_FALSE (showRackTicked()) << "ticked at a start that never showed the rack";
    }

    // Opened afterwards, the rack window shows the recalled plug-in in its row.
    ASSERT_NO_FATAL_FAILURE (showRack());
    EXPECT_TRUE (showRackTicked());
    auto* rackContent = rackWindow() != nullptr ? dynamic_cast<QLVSTRackContentComponent*> (rackWindow()->getContentComponent()) : nullptr;
    ASSERT_NE (rackContent, nullptr);
    EXPECT_TRUE (qltest::waitUntil ([&] { return rackContent->getRow (0).getNameButton().getButtonText().contains (name); }, 60.0))
        << rackContent->getRow (0).getNameButton().getButtonText();

    // Recall Last still brings it back after the rack was cleared by hand.
    rack->closeAllPlugIns (false);
    ASSERT_TRUE (qltest::waitUntil ([&]
    {
        juce::ApplicationCommandInfo info (8391);
        return HQInitializer::getCommandManager()->getTargetForCommand (8391, info) != nullptr
               && (info.flags & juce::ApplicationCommandInfo::isDisabled) == 0;
    }, 60.0)) << "Recall Last is offered";
    {
        qltest::LogCapture log;
        ASSERT_TRUE (HQInitializer::getCommandManager()->invokeDirectly (8391, false));
        ASSERT_TRUE (qltest::waitUntil ([&] { return rack->getSlotEffect (0) != nullptr; }, 60.0)) << log.lines().joinIntoString ("\n");
        EXPECT_EQ (rack->getSlotEffect (0)->getName(), name);
        ASSERT_TRUE (qltest::waitUntil ([&] { return rack->copyRackState()->count() > 0; }, 60.0));
    }

    // With "Recall rack state on launch" unticked the next start leaves the rack empty.
    app->v5Prefs.setProperty ("recallRackState", false, nullptr);
    {
        ASSERT_NO_FATAL_FAILURE (restart());
        // A recall would be posted by the start: a message posted after it runs after it.
        auto passed = std::make_shared<std::atomic<bool>> (false);
        juce::MessageManager::callAsync ([passed] { *passed = true; });
        ASSERT_TRUE (qltest::waitUntil ([&] { return passed->load(); }, 60.0));
        EXPECT_EQ (rack->getSlotEffect (0), nullptr);
    }
    app->v5Prefs.setProperty ("recallRackState", true, nullptr);
    rack->closeAllPlugIns (false);
}

/** xdotool on a display; its output. */
juce::String xdotoolOn (const juce::String& display, const juce::StringArray& arguments)
{
    juce::StringArray command { "env", "DISPLAY=" + display, "xdotool" };
    command.addArray (arguments);
    return qltest::runExternalTool (command).output.trim();
}

// The built program as a user runs it: the rack it held comes back at the start, the plug-in in
// its slot and its editor shown, without the rack window; quit with Ctrl+Q and started again,
// the plug-in is back once more.
TEST (RackRecallProgram, TheRackComesBackAtEveryStartAfterCtrlQ)
{
    qltest::TempFolder home;
    ASSERT_NO_FATAL_FAILURE (apptest::prepareHome (home.get(), {}));
    const auto support = home.get().getChildFile (".config/REVedoDuru");
    const auto last = support.getChildFile ("lastdspstate.plist");

    // The rack the user left: one Debian plug-in in slot 2, its editor shown.
    juce::String name;
    {
        QLApplication::setSupportFolderOverride (support);
        const auto rack = QLVSTHQController::getInstance();
        auto* format = rack->getFormat ("VST");
        ASSERT_NE (format, nullptr);
        juce::OwnedArray<juce::PluginDescription> found;
        format->findAllTypesForFile (found, "/usr/lib/vst/3BandEQ-vst.so");
        ASSERT_FALSE (found.isEmpty());
        catalogue (*found[0]);
        name = found[0]->name;

        QLCFDictionary plugData;
        plugData.setString (found[0]->name, "name");
        plugData.setString (found[0]->createXml()->toString(), "plugin_descriptor");
        QLCFDictionary entry;
        entry.setString ("v5", "vstRackVersion");
        entry.setInt (2, "slotnumber");
        entry.setBool (true, "visible");
        entry.setString ("40 40 400 300", "bounds");
        entry.setDictionary (plugData, "plug_data");
        QLCFArray state;
        state.append (entry);
        const auto bytes = rackStatePlistBytes (state);
        ASSERT_TRUE (last.replaceWithData (bytes.getData(), bytes.getSize()));
        QLApplication::setSupportFolderOverride ({});
    }

    qltest::PrivateXServer xserver;
    ASSERT_TRUE (xserver.display.isNotEmpty());
    const auto& display = xserver.display;
    const auto log = home.get().getChildFile (".config/Quillon/QuillonLog.txt");

    for (int start = 0; start < 2; ++start)
    {
        SCOPED_TRACE (start);
        qltest::RunningProgram program (home.get(), {}, display);
        juce::String window;
        ASSERT_TRUE (qltest::waitFor ([&]
        {
            window = xdotoolOn (display, { "search", "--all", "--pid", juce::String (program.pid), "--name", "^Quillon Razi - build " })
                         .upToFirstOccurrenceOf ("\n", false, false);
            return window.isNotEmpty() && log.loadFileAsString().contains ("The start-up script has run");
        }, 60000)) << program.outputText();

        // The plug-in is open again in its slot (the recall's log of this start), and the rack
        // window is not.
        auto thisStart = [&] { return log.loadFileAsString().fromLastOccurrenceOf ("Log started:", false, false); };
        ASSERT_TRUE (qltest::waitFor ([&]
        {
            const auto text = thisStart().fromFirstOccurrenceOf ("Loading Preset File:" + last.getFullPathName(), false, false);
            return text.contains ("Opening:VST-" + name) && text.contains ("Finished opening preset");
        }, 60000)) << thisStart();
        EXPECT_FALSE (thisStart().contains ("unable to open plugin")) << thisStart();
        EXPECT_TRUE (xdotoolOn (display, { "search", "--onlyvisible", "--all", "--pid", juce::String (program.pid), "--name", "^Processing Rack$" })
                         .isEmpty()) << "the recall opened the rack window";
        // The editor the user had left shown shows again.
        if (start == 0)
            EXPECT_TRUE (qltest::waitFor ([&]
            {
                return xdotoolOn (display, { "search", "--onlyvisible", "--all", "--pid", juce::String (program.pid), "--name", name }).isNotEmpty();
            }, 60000));
        apptest::keepShot (qltest::captureScreen (display), "rack-recall-start-" + juce::String (start));

        // What the quit leaves is written at the quit, from the rack the program holds.
        ASSERT_TRUE (last.deleteFile());

        const bool ended = qltest::waitFor ([&]
        {
            xdotoolOn (display, { "windowactivate", "--sync", window });
            xdotoolOn (display, { "mousemove", "--window", window, "700", "300", "click", "1", "sleep", "0.3",
                                  "key", "--clearmodifiers", "ctrl+q" });
            return program.waitForExit (3000) == 0;
        }, 60000);
        ASSERT_TRUE (ended) << program.outputText();
        ASSERT_TRUE (last.existsAsFile());
        EXPECT_TRUE (last.loadFileAsString().contains (name));
    }
}
}
