// The page's command vocabulary: ids, names, categories, default keys and the rules that enable
// or tick each command.

#include "sampler/pages/main/QLFerriteMainPage.h"

#include "app/services/QLApplication.h"
#include "platform/flex/QLFlexNode.h"
#include "sampler/engine/processor/QLSamplerAudioProcessor.h"
#include "sampler/engine/slot/QLLayerParameterHolder.h"
#include "sampler/engine/slot/QLSamplerControlQueue.h"
#include "sampler/engine/slot/QLSynthesiser.h"
#include "sampler/presets/browser/QLSamplerPresetsComponent.h"
#include "sampler/pages/transfers/SamplerTransferTreeViewItem.h"
#include "spotting/services/QLDAWSpot.h"

namespace
{
struct PageCommand
{
    juce::CommandID id;
    const char* name;
    const char* description;
    bool dspPlugins;
    int keyCode;
    int modifiers;
};

constexpr int ctrlKey = juce::ModifierKeys::commandModifier;
constexpr int shiftKey = juce::ModifierKeys::shiftModifier;

// In the order the page registers them.
const PageCommand pageCommands[] = {
    { 16384, "Load Selected Ferrite Preset", "Loads the preset", false, 0, 0 },
    { 16400, "Save", "Re-Saves the preset", false, 's', ctrlKey },
    { 16431, "Save As Preset(Patch & Samples)", "Save As Preset(Patch & Samples)", false, 0, 0 },
    { 16427, "Open Patch / Preset", "Open Patch / Preset", false, 0, 0 },
    { 16385, "Toggle Preset View", "Toggles Presets", false, 'p', ctrlKey },
    { 16386, "Clear All Slots", "Clear All Slots", false, juce::KeyPress::deleteKey, 0 },
    { 16387, "Previous Slot", "Moves to a previous slot", false, '[', ctrlKey },
    { 16388, "Next Slot", "Moves to a next slot", false, ']', ctrlKey },
    { 16389, "Load into current slot", "Loads a sound into the current slot", false, 'l', ctrlKey },
    { 16392, "Solo current slot", "Solo's the current slot", false, 's', ctrlKey },
    { 16393, "Mute current slot", "Mute's the current slot", false, 'm', ctrlKey },
    { 16394, "Increase Volume of Current Slot", "Increase Volume of Current Slot", false, '.', ctrlKey },
    { 16395, "Decrease Volume of Current Slot", "Decrease Volume of Current Slot", false, ',', ctrlKey },
    { 16396, "Toggle FX of Current Slot", "Toggle FX of Current Slot", false, 'b', ctrlKey },
    { 16397, "Export Current Sound To Flac", "Export Current Sound To Flac", false, 0, 0 },
    { 16398, "Delete Ferrite Preset", "Deletes the preset", false, 0, 0 },
    { 16399, "MIDI Panic(All Notes Off)", "Midi Panic", false, 0, 0 },
    { 16402, "Toggle Record Capture", "Toggle Record", false, '*', 0 },
    { 16408, "Toggle Pause During Recording", "Pause During Recording", false, 0, 0 },
    { 16415, "Rename a Recording", "Rename a Recording", false, 0, 0 },
    { 16424, "Recall Settings", "Recall Settings", false, 0, 0 },
    { 16416, "Toggle Sustain", "Toggle Sustain", false, 's', shiftKey },
    { 16417, "Scan Selected Files Into Current DB", "Scan Selected Files Into Current DB", false, 0, 0 },
    { 16428, "Show all Plugin Windows", "Show all Plugin Windows", true, 0, 0 },
    { 16429, "Hide all Plugin Windows", "Hide all Plugin Windows", true, 0, 0 },
    { 16430, "Rearrange Plugin Windows", "Rearrange Plugin Windows", true, 0, 0 },
    { 16432, "Write Stems when Recording", "Write Stems when Recording", false, 0, 0 },
    { 16425, "Re-embed Selected Files", "Re-embed Selected Files", false, 0, 0 },
    { 16418, "Change REC Naming Options", "Change REC Naming Options", false, 0, 0 },
    { 16414, "Spot to DAW", "Spot to DAW", false, 's', 0 },
    { 16426, "Load Current Sound From REAPER", "Load Current Sound From REAPER", false, 0, 0 },
    { 16404, "Reverse Current Sound", "Reverse Current Sound", false, 0, 0 },
    { 16406, "Clear Audio From Current Slot", "Clear Audio From Current Slot", false, 0, 0 },
    { 16407, "Clear Audio From All Slots", "Clear Audio From All Slots", false, 0, 0 },
    { 16412, "Set Target MIDI CC#", "Choose the controller number", false, 0, 0 },
    { 16413, "Set Load MIDI CC#", "Choose the controller number", false, 0, 0 },
    { 16411, "Target the Parameter Under Mouse", "Target the Parameter Under Mouse", false, 't', 0 },
    { 16433, "New Modulation Item", "New Modulation Item", false, 'n', ctrlKey },
    { 16419, "Copy Modulation Settings", "Copy Modulation Settings", false, 0, 0 },
    { 16420, "Paste Modulation Settings", "Paste Modulation Settings", false, 0, 0 },
    { 16421, "Clear Modulation Settings", "Clear Modulation Settings", false, 0, 0 },
    { 16422, "Copy All Parameters", "Copy All Parameters", false, 0, 0 },
    { 16423, "Paste Parameters into Slot", "Paste Parameters into Slot", false, 0, 0 },
    { 16434, "Assign last moved parameter", "Assign last moved parameter", false, juce::KeyPress::F5Key, ctrlKey },
};

const PageCommand* findPageCommand (juce::CommandID id)
{
    for (auto& command : pageCommands)
        if (command.id == id)
            return &command;
    return nullptr;
}

/** Whether the DAW chosen in the preferences (rewritten to a running one first) can take spots. */
bool chosenDawCanSpot()
{
    auto app = QLApplication::getInstance();
    auto choice = app->valuePrefs.getPropertyAsValue ("daw", nullptr);
    selectRunningDAW (choice);
    auto spotter = QLDAWSpot::createSpotter (choice.toString());
    return spotter != nullptr && spotter->canSpot();
}

/** A hook the player should have installed is not there: a programming error, logged. */
void logMissingHook (const char* name)
{
    juce::Logger::writeToLog (juce::String ("Assertion: ") + name + " is not set (" + __FILE__ + ")");
    jassertfalse;
}

/** One change of a slot's parameter for the audio thread, announced to the pages. */
void pushSlotParameter (int slot, const char* id, float value)
{
    QLSamplerControlQueue::getInstance().push ({ slot, juce::String (id).hashCode(), value, 1 });
}

bool reaperExtensionIsRunning()
{
    const juce::String extension ("Quillon Reaper Extension");
    juce::Value choice (extension);
    selectRunningDAW (choice);
    return choice.toString() == extension;
}
}

//==============================================================================
bool QLFerriteMainPage::isPresetPanelOpen() const
{
    return presetNode != nullptr && presetNode->getMinHeight() > 0.0f;
}

juce::Array<juce::TreeViewItem*> QLFerriteMainPage::getSelectedTransfers() const
{
    juce::Array<juce::TreeViewItem*> items;
    if (transferTree != nullptr)
        for (int i = 0; i < transferTree->getNumSelectedItems(); ++i)
            if (auto* item = dynamic_cast<SamplerTransferTreeViewItem*> (transferTree->getSelectedItem (i)))
                items.add (item);
    return items;
}

void QLFerriteMainPage::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    for (auto& command : pageCommands)
        commands.add (command.id);
}

void QLFerriteMainPage::getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    const auto* command = findPageCommand (commandID);
    if (command == nullptr)
        return;

    result.setInfo (command->name, command->description, command->dspPlugins ? "DSP Plugins" : "Ferrite", 0);
    if (command->keyCode != 0)
        result.addDefaultKeypress (command->keyCode, juce::ModifierKeys (command->modifiers));

    auto* slot = processor.getSlot ((int) currentSlot.getValue());

    switch (commandID)
    {
        case loadSelectedPresetCommand:
            result.setActive (presetBrowser != nullptr && presetBrowser->isOnePresetSelected());
            break;
        case togglePresetViewCommand:
            result.setTicked (isPresetPanelOpen());
            break;
        case exportFlacCommand:
            result.setActive (slot != nullptr && slot->getHolder().getParameterValue ("layer_hassound") > 0.5f);
            break;
        case deletePresetCommand:
            result.setActive (presetBrowser != nullptr && presetBrowser->isOneItemSelected());
            break;
        case saveCommand:
            result.setActive (processor.getPresetName().isNotEmpty());
            break;
        case spotToDawCommand:
            result.setActive (chosenDawCanSpot());
            break;
        case renameRecordingCommand:
        case recallSettingsCommand:
        case scanFilesCommand:
        case reembedFilesCommand:
            result.setActive (! getSelectedTransfers().isEmpty());
            break;
        case toggleSustainCommand:
            result.setTicked (sustainOn);
            break;
        case copyModulationCommand:
            result.setActive (slot != nullptr && slot->getHolder().modSettings.getNumChildren() > 0);
            break;
        case pasteModulationCommand:
            result.setActive (modulationClipboard.isValid() && modulationClipboard.getNumChildren() > 0);
            break;
        case pasteParametersCommand:
            result.setActive (parameterClipboard != nullptr && parameterClipboard->getSize() > 0);
            break;
        case loadFromReaperCommand:
            result.setActive (reaperExtensionIsRunning());
            break;
        case writeStemsCommand:
            result.setTicked ((bool) ferritePrefs.getProperty ("writeStems", false));
            break;
        default:
            break;
    }
}

bool QLFerriteMainPage::perform (const juce::ApplicationCommandTarget::InvocationInfo& info)
{
    auto* slot = processor.getSlot ((int) currentSlot.getValue());

    const int slotIndex = (int) currentSlot.getValue();

    switch (info.commandID)
    {
        case soloSlotCommand:
        case muteSlotCommand:
        case toggleFxCommand:
            if (slot != nullptr)
            {
                const char* id = info.commandID == soloSlotCommand ? "layer_solo"
                               : info.commandID == muteSlotCommand ? "layer_mute" : "layer_masterfx";
                pushSlotParameter (slotIndex, id, processor.getLayerParameter (id, slotIndex) > 0.5f ? 0.0f : 1.0f);
            }
            return true;
        case increaseVolumeCommand:
        case decreaseVolumeCommand:
            if (slot != nullptr)
            {
                const float step = info.commandID == increaseVolumeCommand ? 0.01f : -0.01f;
                pushSlotParameter (slotIndex, "layer_gain",
                                   juce::jlimit (0.0f, 1.0f, processor.getLayerParameter ("layer_gain", slotIndex) + step));
            }
            return true;
        case togglePauseCommand:
            if (recorderState.isValid())
                recorderState.setProperty ("pauseState", ! (bool) recorderState.getProperty ("pauseState", false), nullptr);
            return true;
        case copyModulationCommand:
            if (slot != nullptr)
                modulationClipboard = slot->getHolder().modSettings.createCopy();
            return true;
        case pasteModulationCommand:
            if (slot != nullptr && modulationClipboard.isValid())
            {
                auto modulation = slot->getHolder().modSettings;
                modulation.removeAllChildren (nullptr);
                for (const auto& item : modulationClipboard)
                    modulation.appendChild (item.createCopy(), nullptr);
            }
            return true;
        case newModulationItemCommand:
            if (slot != nullptr)
            {
                juce::ValueTree item ("mod");
                item.setProperty ("name", "lfo One", nullptr);
                item.setProperty ("dest", juce::String(), nullptr);
                item.setProperty ("cc", 130, nullptr);
                item.setProperty ("min", 0.0, nullptr);
                item.setProperty ("max", 1.0, nullptr);
                item.setProperty ("on", 1.0, nullptr);
                item.setProperty ("invert", false, nullptr);
                item.setProperty ("multiplier", 1.0, nullptr);
                item.setProperty ("jitter", 0, nullptr);
                item.setProperty ("amount", 1.0, nullptr);
                item.setProperty ("freq", 1.0, nullptr);
                slot->getHolder().modSettings.appendChild (item, nullptr);
            }
            return true;
        case previousSlotCommand:
            currentSlot = (int) currentSlot.getValue() - 1;
            return true;
        case nextSlotCommand:
            currentSlot = (int) currentSlot.getValue() + 1;
            return true;
        case toggleSustainCommand:
            sustainOn = ! sustainOn;
            if (sustainHook)
                sustainHook (sustainOn);
            else
                logMissingHook ("sustainHook");
            return true;
        case writeStemsCommand:
            ferritePrefs.setProperty ("writeStems", ! (bool) ferritePrefs.getProperty ("writeStems", false), nullptr);
            return true;
        default:
            return false;
    }
}
