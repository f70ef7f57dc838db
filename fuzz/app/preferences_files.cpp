// The preference files as the program reads them at start-up: the preferences file (its trees
// through QLPreferenceTreeXml, older element names upgraded, a file the XML walk refuses set
// aside; the screensets and relink presets are trees of it), "facilityprefs.xml" merged over
// them, "metatags.json" into the metatag tree, and "keymappings.xml" restored into the command
// manager's key mappings as the main window does. Each input makes the preferences model anew
// over a support folder holding the one file. The first byte picks the file (modulo 4).
#include "FuzzGui.h"

#include "app/preferences/QLApplication.h"

#include <memory>

namespace
{
struct FuzzCommands : juce::ApplicationCommandTarget
{
    juce::ApplicationCommandTarget* getNextCommandTarget() override  { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& ids) override  { ids.addArray ({ 1, 2, 0x2001, 8204 }); }
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override
    {
        info.setInfo ("Command " + juce::String (id), {}, "Fuzz", 0);
        info.addDefaultKeypress ('a' + (int) (id % 26), juce::ModifierKeys::commandModifier);
    }
    bool perform (const InvocationInfo&) override  { return true; }
};

struct PreferencesFuzzWorld
{
    PreferencesFuzzWorld()
    {
        qlfuzz::startGui();
        qlfuzz::silenceAlerts();
        support = qlfuzz::scratchFolder ("preferences").getChildFile ("support");
        QLApplication::setSupportFolderOverride (support);
        manager.registerAllCommandsForTarget (&commands);
    }

    juce::File support;
    FuzzCommands commands;
    juce::ApplicationCommandManager manager;
};
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    static auto* world = new PreferencesFuzzWorld();   // never destroyed, like the GUI it lives in
    const qlfuzz::Split input (data, size);

    static const char* const names[] = { "QLHQPrefsWinBeta.xml", "facilityprefs.xml", "metatags.json", "keymappings.xml" };
    world->support.deleteRecursively();
    world->support.createDirectory();
    world->support.getChildFile (names[input.selector % 4]).replaceWithData (input.bytes, input.length);

    {
        auto app = QLApplication::getInstance();
        app->getBoundsPreference ("mainWindow", { 0, 0, 800, 600 });
        app->getStringArrayPreference ("recentDatabases", {});
        app->getRelinkPresets();
        app->v5Prefs.getChildWithName ("screensets").createXml();
        if (auto mappings = app->loadKeyMappings())
            world->manager.getKeyMappings()->restoreFromXml (*mappings);
        world->manager.getKeyMappings()->resetToDefaultMappings();
    }
    return 0;
}
