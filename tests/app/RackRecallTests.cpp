#include "CommandSweep.h"

#include "rack/catalogue/QLPlugInDatabase.h"
#include "rack/controller/QLVSTHQController.h"
#include "rack/window/QLVSTRackContentComponent.h"
#include "rack/window/QLVSTRackRow.h"
#include "foundation/values/QLCFArray.h"
#include "foundation/values/QLCFDictionary.h"

#include <atomic>
#include <memory>

namespace
{
using RackRecall = sweep::CommandSweep;

// A plug-in put into the rack is in the last rack state the program leaves when it closes; the
// next start recalls it into its slot while "Recall rack state on launch" is ticked, and the
// rack's Recall Last brings it back too.
TEST_F (RackRecall, ThePlugInOfTheRackBeforeTheCloseComesBackAtTheNextStartAndWithRecallLast)
{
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
    // The plug-in as the scanner catalogues it (the rack recalls catalogued libraries only).
    {
        const auto& d = *found[0];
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
    ASSERT_TRUE (rack->openPlugInInSlot (*found[0], format, 0, false, false).wasOk());
    const auto name = rack->getSlotEffect (0)->getName();
    // What the user sees in the rack before closing: the plug-in in its slot's chain.
    ASSERT_TRUE (qltest::waitUntil ([&] { return rack->copyRackState()->count() > 0; }, 60.0));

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
    }

    // Opened afterwards, the rack window shows the recalled plug-in in its row.
    ASSERT_NO_FATAL_FAILURE (showRack());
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
}
