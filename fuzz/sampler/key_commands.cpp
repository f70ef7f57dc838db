// The sampler's key mappings file ("Ferrite/keycommands.xml" in the support folder) restored as
// the main page restores it at construction (QLFerriteMainPage::restoreKeyCommands: a regular
// file within the settings bound, its text walked, at most maxKeyMappings entries) into a command
// manager of commands like the page's, then reset to the defaults for the next input.
#include "FuzzGui.h"

#include "sampler/pages/main/QLFerriteMainPage.h"

namespace
{
/** Commands numbered as the page's are, each with a default key. */
struct FuzzPageCommands : juce::ApplicationCommandTarget
{
    juce::ApplicationCommandTarget* getNextCommandTarget() override  { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& ids) override
    {
        for (int id = 0x4001; id <= 0x4040; ++id)
            ids.add (id);
    }
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override
    {
        info.setInfo ("Command " + juce::String (id), {}, "Ferrite", 0);
        info.addDefaultKeypress ('a' + (int) (id % 26), juce::ModifierKeys::commandModifier);
    }
    bool perform (const InvocationInfo&) override  { return true; }
};

struct KeyCommandsWorld
{
    KeyCommandsWorld()
    {
        qlfuzz::startGui();
        manager.registerAllCommandsForTarget (&commands);
    }

    FuzzPageCommands commands;
    juce::ApplicationCommandManager manager;
};

KeyCommandsWorld& world()
{
    static auto* made = new KeyCommandsWorld();   // never destroyed, like the GUI it lives in
    return *made;
}
}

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
    const auto file = qlfuzz::scratchFile ("key_commands", "keycommands.xml", data, size);
    auto& mappings = *fuzz.manager.getKeyMappings();
    if (QLFerriteMainPage::restoreKeyCommands (mappings, file))
        mappings.createXml (false);
    mappings.resetToDefaultMappings();
    qlfuzz::releasePooledStrings();
    return 0;
}
