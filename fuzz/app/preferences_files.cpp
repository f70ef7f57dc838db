// The preference files as the program reads them at start-up: the preferences file (its trees
// through QLPreferenceTreeXml, older element names upgraded, a file the XML walk refuses set
// aside; the screensets and relink presets are trees of it), "facilityprefs.xml" merged over
// them, "metatags.json" into the metatag tree, and "keymappings.xml" restored into the command
// manager's key mappings as the main window does. The model is made once, over an empty support
// folder; each input is the one file there, read by the model's own readers
// (QLApplication::readStoredFiles, which its construction runs) into the same model: making it
// per input (the support folder's checks, the lookup scripts, the Lua paths, the key file) cost
// far more than the reading. The first byte picks the file (modulo 4).
#include "FuzzGui.h"

#include "app/preferences/QLApplication.h"
#include "foundation/formats/QLKeyMappingsXml.h"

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
        app = QLApplication::getInstance();
        for (auto* name : { "QLHQPrefsWinBeta.xml", "facilityprefs.xml", "metatags.json", "keymappings.xml" })
            inputFiles.add (support.getChildFile (name));
        leftFiles = inputFiles;
        leftFiles.add (inputFiles[0].getSiblingFile (inputFiles[0].getFileName() + ".unreadable"));
    }

    juce::File support;
    /** The files an input can be, picked by its first byte (modulo 4). */
    juce::Array<juce::File> inputFiles;
    /** Those and what the model can leave beside them: the preferences file set aside as unreadable. */
    juce::Array<juce::File> leftFiles;
    FuzzCommands commands;
    juce::ApplicationCommandManager manager;
    QLApplication::Ptr app;
};

PreferencesFuzzWorld& world()
{
    static auto* made = new PreferencesFuzzWorld();   // never destroyed, like the GUI it lives in
    return *made;
}
}

// Made here, outside the per-input time limit.
extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    qlfuzz::silenceLogging();
    world();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    auto& fuzz = world();
    const qlfuzz::Split input (data, size);

    // Only the input's file is there: what the last input left (its file, one set aside as
    // unreadable) goes, the model's own files (the crash marker, the key file) stay. The names
    // are made once and the file written in place: a folder listing, a path parsed per name and a
    // temporary file renamed over the input's took a tenth of every input.
    for (const auto& file : fuzz.leftFiles)
        file.deleteFile();
    {
        juce::FileOutputStream out (fuzz.inputFiles.getReference (input.selector % 4));
        out.write (input.bytes, input.length);
    }

    auto& app = *fuzz.app;
    app.readStoredFiles();
    app.getBoundsPreference ("mainWindow", { 0, 0, 800, 600 });
    app.getStringArrayPreference ("recentDatabases", {});
    app.getRelinkPresets();
    app.v5Prefs.getChildWithName ("screensets").createXml();
    if (auto mappings = app.loadKeyMappings())
        restoreKeyMappings (*fuzz.manager.getKeyMappings(), *mappings);
    fuzz.manager.getKeyMappings()->resetToDefaultMappings();
    qlfuzz::releasePooledStrings();
    return 0;
}
