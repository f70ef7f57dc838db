// The page's command vocabulary: ids, names, categories, default keys and the rules that enable
// or tick each command.

#include "sampler/pages/main/QLFerriteMainPage.h"

#include "app/preferences/QLApplication.h"
#include "audition/cache/QLSpectroDBase.h"
#include "controller/loadedsound/playerAttributes.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/choosers/QLChooserPresenter.h"
#include "platform/files/WholeFileCopy.h"
#include "platform/flex/QLFlexNode.h"
#include "platform/launcher/QLLauncher.h"
#include "protocol/codec/QLProtoCodec.h"
#include "rack/state/QLPlugInRecall.h"
#include "sampler/engine/processor/QLSamplerAudioProcessor.h"
#include "sampler/engine/parameters/QLSamplerValueMappings.h"
#include "sampler/engine/slot/QLLayerParameterHolder.h"
#include "sampler/engine/slot/QLSamplerControlQueue.h"
#include "sampler/engine/slot/QLSynthesiser.h"
#include "sampler/pages/main/QLFerriteMainPageAnimators.h"
#include "sampler/pages/main/SamplerComponentHolder.h"
#include "sampler/pages/prompts/ControllerPrompt.h"
#include "sampler/pages/prompts/RenamePrompt.h"
#include "sampler/pages/record/QLSamplerRecButton.h"
#include "sampler/panels/layer/QLSamplerLayerComponent.h"
#include "sampler/presets/browser/QLSamplerPresetsComponent.h"
#include "sampler/presets/naming/QLFerriteNaming.h"
#include "sampler/pages/transfers/SamplerTransferTreeViewItem.h"
#include "scanning/gateway/MetadataIO.h"
#include "scanning/gateway/QLAudioScanner.h"
#include "spotting/connectors/QLDAWSpot.h"
#include "transfer/embedding/QLEmbedQueue.h"

#include "sampler.pb.h"
#include "sampler.ql.h"

#include <boost/make_shared.hpp>

namespace
{
// One row of the command table below. getAllCommands hands out the ids in table order and
// getCommandInfo turns the row into what JUCE shows. A new command needs a row here, a case in
// perform and, if it can be greyed out or ticked, a case in getCommandInfo.
struct PageCommand
{
    // Has to equal the named constant that the switches in getCommandInfo and perform use. A row
    // with any other number would still be listed, but perform would drop to its default and
    // return false.
    juce::CommandID id;
    const char* name;
    const char* description;
    // Picks the category in getCommandInfo: true files the command under "DSP Plugins", false
    // under "Ferrite".
    bool dspPlugins;
    // 0 means the command has no default key; getCommandInfo then adds no keypress and the
    // modifiers are ignored.
    int keyCode;
    int modifiers;
};

// JUCE's commandModifier is the Cmd key on macOS and Ctrl elsewhere, so the row with 'p' and
// ctrlKey answers to Cmd+P on a Mac.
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

// Returns a pointer into the static table, valid for as long as the program runs, or null for an
// id that has no row.
const PageCommand* findPageCommand (juce::CommandID id)
{
    // The loop has to go by reference: the address of the element is returned, and a copy would be
    // gone once the loop ended.
    for (auto& command : pageCommands)
        if (command.id == id)
            return &command;
    return nullptr;
}

/** Whether the DAW chosen in the preferences (rewritten to a running one first) can take spots. */
bool chosenDawCanSpot()
{
    // The Value is tied to the "daw" property itself, so what selectRunningDAW writes into it
    // lands in the preferences and not just in a local copy. As getCommandInfo calls this, merely
    // asking for the state of the Spot command can change the stored choice.
    auto app = QLApplication::getInstance();
    auto choice = app->valuePrefs.getPropertyAsValue ("daw", nullptr);
    selectRunningDAW (choice);
    auto spotter = QLDAWSpot::createSpotter (choice.toString());
    return spotter != nullptr && spotter->canSpot();
}

/** A hook the player should have installed is not there: a programming error, logged. */
void logMissingHook (const char* name)
{
    // The log line is written in every build, while jassertfalse only acts in debug builds.
    // Callers carry on without the hook afterwards.
    juce::Logger::writeToLog (juce::String ("Assertion: ") + name + " is not set (" + __FILE__ + ")");
    jassertfalse;
}

constexpr auto plainBox = QLAlert::Icon::none;

/** The release-trigger and looping checks that renders of the patch need; false (with the alert
    shown) when a slot stands in the way. */
bool patchCanBeRendered (const QLSamplerAudioProcessor& engine)
{
    // Looks at all slots of the engine, not just the current one. Release triggers are tested
    // first, so a patch that has both obstacles shows one alert, and the looping one only appears
    // after the first has been dealt with.
    if (engine.anySlotReleaseTriggered())
    {
        QLAlertPresenter::showMessage ("Release Trigger",
                                       "One of your slots has release triggers enabled which makes this function incompatible",
                                       plainBox);
        return false;
    }
    if (engine.anySlotLooping())
    {
        QLAlertPresenter::showMessage ("Looping on", "One of your slots has looping on which makes this function incompatible",
                                       plainBox);
        return false;
    }
    return true;
}

/** The file name of a sound's "Filename" without its extension, made a legal name of a file
    inside the export folder: only the last path component counts. */
juce::String flacExportBaseName (const juce::String& filename)
{
    // JUCE returns the whole string when the separator isn't found, so the two calls can be
    // chained for paths of either style. "D:\Takes\door.slam.wav" has no "/", is cut after the
    // last "\" to "door.slam.wav", and then loses only its last extension, giving "door.slam".
    const auto last = filename.fromLastOccurrenceOf ("/", false, false).fromLastOccurrenceOf ("\\", false, false);
    const auto base = last.containsChar ('.') ? last.upToLastOccurrenceOf (".", false, false) : last;
    const auto legal = juce::File::createLegalFileName (base);
    // Names that end up empty or mean a folder become "sound". "?.wav" has the base "?", which
    // createLegalFileName strips to nothing; a name of "..." is cut to "..", which would otherwise
    // point to the parent folder.
    return legal.isEmpty() || legal == "." || legal == ".." ? juce::String ("sound") : legal;
}

/** One change of a slot's parameter for the engine's audio thread, announced to the pages. */
void pushSlotParameter (QLSamplerAudioProcessor& engine, int slot, const char* id, float value)
{
    // The queue entry carries the hash of the id and not its text, so the id must be spelled
    // exactly as the parameter's: a misspelled one is still pushed, just with a hash that belongs
    // to something else.
    engine.getControlQueue()->push ({ slot, juce::String (id).hashCode(), value, 1 });
}

// Asks by elimination: a Value that starts as the extension's name is given to selectRunningDAW,
// and if it comes back unchanged, the extension counts as running. The Value stands alone, so
// unlike in chosenDawCanSpot the stored preference isn't touched.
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
    // The minimum height serves as the open flag, not the flex grow. togglePresetPanel sets it to
    // 70 at the end of an opening and to 0 at the start of a closing, so the panel counts as
    // closed while it is still growing and as soon as it begins to shrink.
    return presetNode != nullptr && presetNode->getMinHeight() > 0.0f;
}

// Selected rows of other types are left out, and without a tree the array is empty. The pointers
// are borrowed from the tree, so use them at once and don't keep them across changes to its rows.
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

// An id without a row leaves the result as it came in. Commands with no case in the switch stay
// active and unticked, which is what setInfo with flags of 0 gives them.
void QLFerriteMainPage::getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    const auto* command = findPageCommand (commandID);
    if (command == nullptr)
        return;

    result.setInfo (command->name, command->description, command->dspPlugins ? "DSP Plugins" : "Ferrite", 0);
    if (command->keyCode != 0)
        result.addDefaultKeypress (command->keyCode, juce::ModifierKeys (command->modifiers));

    // Looked up anew on each call because the current slot can change between them. It can be
    // null, so the cases that read it test for that first and show their command as inactive.
    auto* slot = processor.getSlot ((int) currentSlot.getValue());

    switch (commandID)
    {
        case loadSelectedPresetCommand:
            // Loading needs a preset to be selected, while deletePresetCommand below asks for one
            // item of any kind, since deleteSelectedPreset can remove folders too.
            result.setActive (presetBrowser != nullptr && presetBrowser->isOnePresetSelected());
            break;
        case togglePresetViewCommand:
            result.setTicked (isPresetPanelOpen());
            break;
        case exportFlacCommand:
            // The parameter is a float used as a switch: above 0.5 counts as on. perform reads
            // solo, mute and FX in the same way.
            result.setActive (slot != nullptr && slot->getHolder().getParameterValue ("layer_hassound") > 0.5f);
            break;
        case deletePresetCommand:
            result.setActive (presetBrowser != nullptr && presetBrowser->isOneItemSelected());
            break;
        case saveCommand:
            // Only asks whether there is a name. saveCurrentFile makes its own checks that the
            // name is an absolute path with an extension it can write.
            result.setActive (processor.getPresetName().isNotEmpty());
            break;
        case spotToDawCommand:
            result.setActive (chosenDawCanSpot());
            break;
        case renameRecordingCommand:
        case recallSettingsCommand:
        case scanFilesCommand:
        case reembedFilesCommand:
            // One selected transfer is enough for all four. Renaming and recalling then work on
            // the first selected row only, while scanning and re-embedding go through the whole
            // selection.
            result.setActive (! getSelectedTransfers().isEmpty());
            break;
        case toggleSustainCommand:
            result.setTicked (sustainOn);
            break;
        case copyModulationCommand:
            result.setActive (slot != nullptr && slot->getHolder().modSettings.getNumChildren() > 0);
            break;
        case pasteModulationCommand:
            // The clipboard is an invalid tree until something has been copied. A copied tree
            // without items also turns the command off, as pasting it would do no more than empty
            // the target slot's list.
            result.setActive (modulationClipboard.isValid() && modulationClipboard.getNumChildren() > 0);
            break;
        case pasteParametersCommand:
            result.setActive (parameterClipboard != nullptr && parameterClipboard->getSize() > 0);
            break;
        case loadFromReaperCommand:
            // The cheap test comes first, so running programs are only looked for when there is a
            // provider to load from.
            result.setActive (processor.dawSoundProvider != nullptr && reaperExtensionIsRunning());
            break;
        case writeStemsCommand:
            result.setTicked ((bool) ferritePrefs.getProperty ("writeStems", false));
            break;
        default:
            break;
    }
}

namespace
{
/** The patch rendered through the engine's render signal, for the sound under slot 0's current
    note (with a copy of its metadata); an empty File when nothing was written. */
juce::File renderPatchToFile (QLSamplerAudioProcessor& engine)
{
    // Stays null when slot 0, its sound or the metadata is missing; the render is asked for all
    // the same. The clone keeps whatever the renderer does to the record away from the loaded
    // sound's own metadata.
    std::shared_ptr<QLCFDictionary> properties;
    if (auto* first = engine.getSlot (0))
        if (auto attributes = first->getSoundForIndex (-1); attributes != nullptr && attributes->metadata != nullptr)
            properties = attributes->metadata->clone();

    // The signal can come back without an answer. That is turned into an empty File, so the caller
    // has a single failure value to test for.
    const auto answer = engine.recordingFileSignal (properties);
    if (! answer)
        return {};
    return *answer;
}
}

//==============================================================================
void QLFerriteMainPage::showMessageBubble (const juce::String& text)
{
    // Stored before the test for the bubble, so the last text can be read even when there is
    // nothing to show it in. showNotice does the same with its own text.
    lastBubbleText = text;
    if (statusBubble == nullptr)
        return;

    const auto bounds = getLocalBounds();
    // A strip across the top of the page. Local bounds start at 0, so a page 400 wide gives x 0, y
    // 0, width 400 and height 30.
    const juce::Rectangle<int> place (bounds.getX(), juce::jmin (bounds.getY(), 30), bounds.getWidth(),
                                      juce::jmax (0, 30 - bounds.getY()));
    juce::AttributedString message;
    message.append (text);
    // The bubble goes away after 3000 ms or on a click. The last argument, false, stops it from
    // deleting itself, which matters because the same bubble is used again for the next message.
    statusBubble->showAt (place, message, 3000, true, false);
}

// Works like showMessageBubble, but with a bubble that points at a control: the target's bounds
// are converted from its own coordinates to the page's before they are used.
void QLFerriteMainPage::showNotice (juce::Component& target, const juce::String& text)
{
    lastNoticeText = text;
    if (messageBubble == nullptr)
        return;
    juce::AttributedString message;
    message.append (text);
    messageBubble->showAt (getLocalArea (&target, target.getLocalBounds()), message, 3000, true, false);
}

juce::Component* QLFerriteMainPage::findComponentUnderMouse() const
{
    // When this function is set, its answer is final, even a null one; the real mouse is only
    // asked when it isn't. Callers have to expect null either way.
    if (componentUnderMouse)
        return componentUnderMouse();
    return juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
}

// Further selected rows are ignored. Null means that nothing suitable is selected, and the callers
// then do nothing.
SamplerTransferTreeViewItem* QLFerriteMainPage::getFirstSelectedTransfer() const
{
    const auto items = getSelectedTransfers();
    return items.isEmpty() ? nullptr : dynamic_cast<SamplerTransferTreeViewItem*> (items.getFirst());
}

//==============================================================================
juce::File QLFerriteMainPage::exportCurrentSoundToFlac()
{
    // Every failure on the way returns an empty File. createDirectory also makes missing parent
    // folders, so both levels can be absent on the first export.
    const auto folder = QLApplication::getInstance()->getSupportFolder().getChildFile ("Ferrite").getChildFile ("Processed");
    if (! folder.isDirectory() && ! folder.createDirectory())
    {
        juce::Logger::writeToLog ("Unable to create " + folder.getFullPathName());
        return {};
    }

    const int slotIndex = (int) currentSlot.getValue();
    auto* slot = processor.getSlot (slotIndex);
    if (slot == nullptr)
        return {};
    // Index 0 is used both here and for saveSlotSound below. The two must stay the same, or the
    // file would get the metadata of another sound.
    const auto attributes = slot->getSoundForIndex (0);
    if (attributes == nullptr || attributes->metadata == nullptr)
        return {};

    const auto base = flacExportBaseName (attributes->metadata->getString ("Filename"));
    auto target = folder.getChildFile (base + ".flac");
    // Never overwrites: with door.flac and door-1.flac in the folder, the loop stops at
    // door-2.flac. exists() also counts folders, so a folder with that name is stepped over too.
    for (int n = 1; target.exists(); ++n)
        target = folder.getChildFile (base + "-" + juce::String (n) + ".flac");

    // An empty string means success, but the file has to be there as well before the export goes
    // on.
    const auto error = processor.saveSlotSound (slotIndex, 0, target);
    if (error.isNotEmpty() || ! target.existsAsFile())
    {
        juce::Logger::writeToLog ("Export to FLAC failed: " + target.getFullPathName() + ": " + error);
        return {};
    }

    const auto record = attributes->metadata->clone();
    const auto embedded = embedMetadataInFiles (target, *record, 0, nullptr, false, false, false);
    // The audio has been written by now, so failing to embed the metadata is only logged; the file
    // is still revealed and returned.
    if (embedded.failed())
        juce::Logger::writeToLog ("Unable to embed metadata in " + target.getFullPathName() + ": " + embedded.getErrorMessage());

    QLLauncher::current().revealFile (target);
    return target;
}

bool QLFerriteMainPage::saveCurrentFile()
{
    const auto path = processor.getPresetName();
    // The preset's name doubles as its path. It is tested before a File is made from it because
    // juce::File asserts on relative paths in debug builds. A bare name such as "Kick" therefore
    // ends here with false.
    if (! juce::File::isAbsolutePath (path))
        return false;

    const juce::File file (path);
    // The extension alone decides which writer is used, whatever its case: "kick.FE88" goes to
    // savePatch and "kick.ferrite" to savePreset. Anything else is treated as a programming error
    // and nothing is written.
    const auto extension = file.getFileExtension();
    juce::Result result = juce::Result::ok();
    if (extension.equalsIgnoreCase (".fe88"))
        result = savePatch (file);
    else if (extension.equalsIgnoreCase (".ferrite"))
        result = savePreset (file);
    else
    {
        juce::Logger::writeToLog ("Assertion: Save of a file that is no preset or patch: " + path);
        jassertfalse;
        return false;
    }

    // A failed save was reported ("Write Error") by the save itself.
    if (result.failed())
        return false;
    showMessageBubble ("Saved to:" + file.getFileName());
    return true;
}

void QLFerriteMainPage::saveAsPreset()
{
    // One test covers every way to get no target: no folder to start in, a cancelled chooser, a
    // refused overwrite or a refused place outside the library.
    const auto chosen = chooseSaveTarget ("Save Preset", "*.ferrite", false, plainBox);
    if (chosen != juce::File())
        savePreset (chosen);
}

// Finds a start folder, lets the user choose, completes the name and asks up to two more
// questions. Nothing is written to the target here; an empty File tells the caller not to save.
juce::File QLFerriteMainPage::chooseSaveTarget (const juce::String& title, const juce::String& patterns,
                                                bool nativeChooser, QLAlert::Icon questionIcon)
{
    const auto library = getLibraryFolder();
    const auto lastPath = ferritePrefs.getProperty ("lastSavePath").toString();
    auto start = juce::File::isAbsolutePath (lastPath) ? juce::File (lastPath) : juce::File();
    // The folder of the last save wins as long as it still exists, then the library. If neither is
    // an existing folder, the chooser isn't opened at all.
    if (! start.isDirectory())
        start = library;
    if (! start.isDirectory())
        return {};

    QLChooserRequest request;
    request.title = title;
    request.initialLocation = start;
    request.patterns = patterns;
    request.mode = QLChooserRequest::Mode::save;
    request.native = nativeChooser;
    request.warnAboutOverwriting = true;
    auto chosen = QLChooserPresenter::chooseOne (request);
    if (chosen == juce::File())
        return {};

    // Open, drops and the recent list know a file only by its extension, so a name typed without
    // it is given it; the chooser warned about the name as typed, so a file already there under
    // the completed name is asked about here.
    const auto extension = patterns.upToFirstOccurrenceOf (";", false, false).fromFirstOccurrenceOf ("*", false, false);
    // The extension is that of the first pattern: "*.ferrite" gives ".ferrite". It is appended and
    // not swapped in, so "Kick" becomes "Kick.ferrite" and "Kick.v2" becomes "Kick.v2.ferrite"
    // with no part of the typed name lost.
    if (extension.isNotEmpty() && ! chosen.hasFileExtension (extension))
    {
        chosen = chosen.getSiblingFile (chosen.getFileName() + extension);
        if (chosen.exists()
            && ! QLAlertPresenter::askOkCancel ("File already exists",
                                                "There's already a file called: " + chosen.getFullPathName()
                                                    + "\n\nAre you sure you want to overwrite it?",
                                                QLAlert::Icon::warning))
            return {};
    }

    // Remembered before the library question below, so the next chooser starts in this folder even
    // if the user then declines to save there.
    ferritePrefs.setProperty ("lastSavePath", chosen.getParentDirectory().getFullPathName(), nullptr);
    // Without a library folder every place counts as outside and the question is asked. Folders at
    // any depth below the library count as inside.
    if (library == juce::File() || ! chosen.isAChildOf (library))
        if (! QLAlertPresenter::askOkCancel ("Save path outside of Library Path",
                                             "You have chosen a place outside of your Ferrite library path.  Would you like to continue?",
                                             questionIcon))
            return {};
    return chosen;
}

void QLFerriteMainPage::spotToDaw()
{
    // These tests come before the render so that no file is made for a patch that can't be
    // spotted. A release trigger or a loop is explained by an alert, while a patch without any
    // sound ends silently.
    if (! patchCanBeRendered (processor) || ! processor.anySlotHasSound())
        return;

    const auto file = renderPatchToFile (processor);
    if (file == juce::File() || ! file.existsAsFile())
        return;

    auto choice = QLApplication::getInstance()->valuePrefs.getPropertyAsValue ("daw", nullptr);
    selectRunningDAW (choice);
    auto spotter = QLDAWSpot::createSpotter (choice.toString());

    QLAudioScanner scanner (file);
    // The record is read back from the rendered file, not taken from the loaded sound, so it
    // describes what was really written. A file called "Take 3.wav" is spotted under the name
    // "Take 3", and a record with no TotalFrames gives 0.
    if (auto metadata = scanner.getMetadata())
    {
        spotter->setSourceFile (file);
        spotter->setMetadata (metadata);
        spotter->spot (file.getFileNameWithoutExtension(), 0, metadata->getInt ("TotalFrames", 0), 0, 0, 0);
    }
    spotter->activate();
}

void QLFerriteMainPage::renameSelectedRecording()
{
    auto* item = getFirstSelectedTransfer();
    if (item == nullptr)
        return;

    // A relative or missing path becomes an empty File, which then fails the existence test, so
    // both cases end in the same alert.
    const auto path = item->getNode().getProperty ("file_path").toString();
    const auto file = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
    if (! file.existsAsFile())
    {
        QLAlertPresenter::showMessage ("File not found",
                                       "The file is no longer available, double check the transfer drive is mounted", plainBox);
        return;
    }

    auto prompt = std::make_unique<RenamePrompt> (file);
    prompt->setSize (300, 100);
    // Taken before the prompt is moved into the call-out box, which owns it from then on. The
    // callback is stored in the prompt itself, so it can't outlive this pointer.
    auto* shown = prompt.get();
    // A ValueTree is a handle to shared data. The callback can therefore still update the row even
    // if its tree item has been deleted while the prompt was open.
    juce::ValueTree row (item->getNode());
    shown->resultCallback = [shown, row] (bool accepted, juce::File newFile) mutable
    {
        if (accepted)
        {
            // Never over a file that took the new name since the prompt checked it.
            const juce::File old (row.getProperty ("file_path").toString());
            // The row gets the new path only after the move has worked. Otherwise it would name a
            // file that doesn't exist, and the later commands on this row would fail.
            if (const auto moved = moveFileWhole (old, newFile, QLTargetInTheWay::keep); moved.wasOk())
                row.setProperty ("file_path", newFile.getFullPathName(), nullptr);
            else
                juce::Logger::writeToLog (moved.getErrorMessage());
        }
        // JUCE closes the box through a posted message, so the prompt and this callback stay alive
        // until the call has returned.
        if (auto* box = shown->findParentComponentOfClass<juce::CallOutBox>())
            box->dismiss();
    };

    auto area = getLocalArea (transferTree.get(), item->getItemPosition (true));
    area = area.withHeight (100);
    // If the box would run past the bottom edge, it is placed above the row instead. On a page 600
    // high, a row at y 550 gives a bottom of 650, so the area moves up 125 to y 425.
    if (area.getBottom() > getHeight())
        area = area.translated (0, -125);
    juce::CallOutBox::launchAsynchronously (std::move (prompt), area, this);
}

void QLFerriteMainPage::learnController (bool target)
{
    auto prompt = std::make_unique<ControllerPrompt> (&processor, target ? "SET \"TARGET\" CONTROLLER" : "LOAD CURRENT SOUND");
    prompt->setSize (juce::jmin (400, getWidth()), juce::jmin (150, getHeight()));
    auto* shown = prompt.get();
    // The prompt lives in its own box and can outlast the page, so the callback holds a pointer
    // that turns null when the page is deleted.
    juce::Component::SafePointer<QLFerriteMainPage> self (this);
    shown->resultCallback = [self, shown, target] (bool accepted, int number)
    {
        // Comes before the test for the page, so that the box closes even when the page is gone.
        if (auto* box = shown->findParentComponentOfClass<juce::CallOutBox>())
            box->dismiss();
        if (self == nullptr)
            return;
        // Cancelling is not without effect: it stores -1 over the number that was set before.
        const int stored = accepted ? number : -1;
        // The two numbers live in different places: the target controller in the processor, the
        // load controller as "loadcc" in the page's preferences, whose "controllers" child is
        // created on first use.
        if (target)
            self->processor.setTargetController (stored);
        else
            self->ferritePrefs.getOrCreateChildWithName ("controllers", nullptr).setProperty ("loadcc", stored, nullptr);
    };
    juce::CallOutBox::launchAsynchronously (std::move (prompt), getLocalBounds().withHeight (juce::jmin (150, getHeight())), this);
}

void QLFerriteMainPage::showNamingOptions()
{
    auto list = std::make_shared<juce::StringArray>();
    auto app = QLApplication::getInstance();
    const auto fields = app->temp.getProperty ("fieldList");
    // If the field list hasn't been filled in, the value is no array and the naming panel opens
    // with an empty list. Otherwise the system's own field names are left out of it.
    if (const auto* array = fields.getArray())
    {
        const auto& technical = app->getSystemFieldNames();
        for (const auto& entry : *array)
            if (! technical.contains (entry.toString()))
                list->add (entry.toString());
    }
    auto naming = std::make_unique<QLFerriteNaming> (ferritePrefs, list);
    naming->setSize (600, 305);
    juce::CallOutBox::launchAsynchronously (std::move (naming), getLocalArea (transferTree.get(), transferTree->getLocalBounds()), this);
}

void QLFerriteMainPage::deleteSelectedPreset()
{
    if (presetBrowser == nullptr)
        return;
    // Can be a folder as well as a file. Each has its own question, because deleting a folder
    // takes everything below it along. The library is only rescanned after a deletion that
    // succeeded.
    const auto file = presetBrowser->getFirstSelectedFile();
    if (file == juce::File())
        return;

    if (file.isDirectory())
    {
        if (QLAlertPresenter::askOkCancel ("Delete Folder", "Are you sure you want to delete this folder and all presets within it?", plainBox))
            if (file.deleteRecursively())
                presetBrowser->rescanLibrary();
    }
    else if (file.existsAsFile())
    {
        if (QLAlertPresenter::askOkCancel ("Delete", "Are you sure you want to delete this preset/patch?", plainBox))
            if (file.deleteFile())
                presetBrowser->rescanLibrary();
    }
}

void QLFerriteMainPage::recallSelectedSettings()
{
    auto* item = getFirstSelectedTransfer();
    if (item == nullptr)
        return;

    const auto& row = item->getNode();
    // The property is only a marker that settings exist; the settings themselves are fetched from
    // the processor by the row's recid.
    if (! row.hasProperty ("metadata"))
    {
        QLAlertPresenter::showMessage ("No Settings Saved",
                                       "The file was made before settings were written into the transfer database", plainBox);
        return;
    }

    const int recid = (int) row.getProperty ("recid", 0);
    jassert (recid != 0);
    if (auto record = processor.getRecordingSettings (recid))
    {
        if (recallSettingsHook)
            recallSettingsHook (record);
        else
            logMissingHook ("recallSettingsHook");
    }
}

void QLFerriteMainPage::reembedSelectedFiles()
{
    // Every problem with a row is logged and skipped, so one missing file doesn't keep the others
    // from being done, and a long selection doesn't bring up a row of alerts.
    for (auto* selected : getSelectedTransfers())
    {
        auto* item = dynamic_cast<SamplerTransferTreeViewItem*> (selected);
        if (item == nullptr)
            continue;
        const auto& row = item->getNode();
        const auto path = row.getProperty ("file_path").toString();
        const auto file = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
        if (! file.existsAsFile())
        {
            juce::Logger::writeToLog ("File not found:" + path);
            continue;
        }
        if (! row.hasProperty ("metadata"))
        {
            juce::Logger::writeToLog ("no metadata to embed");
            continue;
        }

        const int recid = (int) row.getProperty ("recid", 0);
        jassert (recid != 0);
        auto record = processor.getRecordingSettings (recid);
        if (record == nullptr)
            continue;

        // Must come before writeRecord so that what it adds to the record is part of what gets
        // embedded.
        QLPlugInRecall::signSamplerState (record);
        QLAudioScanner scanner (file);
        std::unique_ptr<MetadataIO> writer (scanner.openMetadataIO (true, false, false));
        if (writer != nullptr && ! writer->writeRecord (record, true, false, nullptr, false, false))
            juce::Logger::writeToLog ("Unable to re-embed " + file.getFullPathName());
        // Without this the writer would live until the end of the loop's turn and still exist
        // while the file is being opened again below.
        writer.reset();

        // The overviews stored under this path were made from the file as it was before. They are
        // dropped before the file is reopened, and this happens even if the write above failed.
        QLSpectroDBase::getInstance()->deleteOverviews (file.getFullPathName());
        if (openTransferredFile)
            openTransferredFile (file);
        else
            logMissingHook ("openTransferredFile");
    }
}

void QLFerriteMainPage::targetParameterUnderMouse()
{
    auto* component = findComponentUnderMouse();
    if (component == nullptr)
        return;
    const int slotIndex = (int) currentSlot.getValue();
    auto* slot = processor.getSlot (slotIndex);
    // Relies on each control carrying its parameter id as its component name. Controls whose name
    // is empty or unknown to the slot are passed over without a message.
    const auto id = component->getName();
    if (slot == nullptr || id.isEmpty() || ! slot->hasEffectParameter (id))
        return;

    const auto& info = findSamplerParameterInfo (id);
    // Parameters without a display name are shown by their id. The slot is counted from 1 for the
    // user, so index 0 reads "Layer:1", while the hook below gets the index from 0.
    const juce::String name (info.displayName.empty() ? id.toStdString() : info.displayName);
    showNotice (*component, "Targeting...\r\r" + name + "\r on Layer:" + juce::String (slotIndex + 1));
    if (targetParameterHook)
        targetParameterHook (slotIndex, id);
}

void QLFerriteMainPage::assignLastMovedParameter()
{
    auto* component = findComponentUnderMouse();
    if (component == nullptr)
        return;
    const auto name = component->getName();
    // Both parts are needed: a name like "plugin1_macro2" passes, "layer_gain" brings up the
    // alert. With nothing under the mouse the method has already returned without one.
    if (! name.startsWith ("plugin") || ! name.contains ("macro"))
    {
        QLAlertPresenter::showMessage ("Not over correct control", "To use this function roll over a plugin macro parameter.", plainBox);
        return;
    }
    if (auto* slot = processor.getSlot ((int) currentSlot.getValue()))
    {
        const auto [assigned, parameter] = slot->getHolder().learnPluginMacro (name);
        if (assigned && parameter.isNotEmpty())
            showNotice (*component, "Macro Knob Assigned to...\r\r" + parameter);
    }
}

// Opens or closes the panel by moving flex grow between it and the main row, animated if possible.
// Both ways end in the same finish step, so the final state doesn't depend on whether there was an
// animation.
void QLFerriteMainPage::togglePresetPanel()
{
    if (presetNode == nullptr || mainRowNode == nullptr || layoutBarNode == nullptr)
        return;

    const bool opening = ! isPresetPanelOpen();
    if (opening)
    {
        layoutBarNode->setHeight (6.0f);
    }
    else
    {
        // The panel's share has to be saved now, while it still has its open size. After the
        // animation it would be 0, and the next opening would have nothing to grow to.
        ferritePrefs.setProperty ("presetGrow", (double) presetNode->getFlexGrow(), nullptr);
        // Cleared before the shrinking starts, as a minimum height would hold the panel open while
        // its flex grow falls.
        presetNode->setMinHeight (0.0f);
        layoutBarNode->setHeight (0.0f);
    }

    const double grow = (double) ferritePrefs.getProperty ("presetGrow", (double) 0.3f);
    // The two shares add up to 1. With a stored 0.3, opening aims for 0.3 and 0.7; closing always
    // aims for 0 and 1.
    const float panelGrow = opening ? (float) grow : 0.0f;
    const float mainGrow = opening ? (float) (1.0 - grow) : 1.0f;

    juce::Component::SafePointer<QLFerriteMainPage> self (this);
    auto finish = [self, opening]
    {
        if (self == nullptr)
            return;
        // The minimum height is set only at the end, because setting it at the start would make
        // the panel jump to 70 instead of growing.
        if (opening && self->presetNode != nullptr)
            self->presetNode->setMinHeight (70.0f);
        self->resized();
        self->repaint();
        // The tick of the toggle command depends on the minimum height, which has just changed, so
        // the command manager is told to ask for it again.
        self->commandManager->commandStatusChanged();
    };

    auto* panel = presetNode;
    auto* main = mainRowNode;
    // With no juggler, or a page that isn't on screen, the end values are set directly and finish
    // runs before the method returns, so isPresetPanelOpen is right straight away.
    if (animators->layoutAnimator == nullptr || ! isShowing())
    {
        panel->setFlexGrow (panelGrow);
        main->setFlexGrow (mainGrow);
        finish();
        return;
    }

    // Kept in animators because the animation only gets a raw pointer to it and needs it for as
    // long as it runs.
    animators->presetAnimator = std::make_unique<QLYogaAnimator> (panel, [self]
    {
        if (self != nullptr)
            self->resized();
    });
    auto* animation = new QLAnimatable<QLYogaAnimator> (animators->presetAnimator.get(), 0.2, QLEasing::linear);
    // A property is a setter, a getter for the present value and the value to reach. The setter
    // lays the page out again at each step, since changing the flex grow alone moves nothing on
    // screen.
    animation->addProperty ([self, panel] (float value)
                            {
                                if (self != nullptr)
                                {
                                    panel->setFlexGrow (value);
                                    self->resized();
                                }
                            },
                            [panel] { return panel->getFlexGrow(); }, panelGrow);
    animation->addProperty ([self, main] (float value)
                            {
                                if (self != nullptr)
                                {
                                    main->setFlexGrow (value);
                                    self->resized();
                                }
                            },
                            [main] { return main->getFlexGrow(); }, mainGrow);
    // Connected before the animation is handed over and started, so its end can't be missed.
    animation->finished.connect (finish);
    animators->layoutAnimator->add (animation);
    animators->layoutAnimator->restart();
}

//==============================================================================
bool QLFerriteMainPage::perform (const juce::ApplicationCommandTarget::InvocationInfo& info)
{
    auto* slot = processor.getSlot ((int) currentSlot.getValue());

    const int slotIndex = (int) currentSlot.getValue();

    // True means the command was handled, even if there was nothing to act on, such as a null
    // slot. False is kept for unknown ids and for loading without a preset browser.
    switch (info.commandID)
    {
        case loadSelectedPresetCommand:
        {
            if (presetBrowser == nullptr)
                return false;
            const auto file = presetBrowser->getSelectedPresetFile (0);
            if (file.existsAsFile())
                openFile (file, true);
            return true;
        }
        case togglePresetViewCommand:
            togglePresetPanel();
            return true;
        case clearAllSlotsCommand:
            if (QLAlertPresenter::askOkCancel ("Clear All Slots", "Are you sure you want to clear all slots?", plainBox))
                resetSlots (true);
            return true;
        case loadIntoSlotCommand:
            // The page loads nothing itself here; it passes the slot's index to whatever is
            // connected to the signal.
            processor.loadControllerSignal (slotIndex);
            return true;
        case soloSlotCommand:
        case muteSlotCommand:
        case toggleFxCommand:
            if (slot != nullptr)
            {
                const char* id = info.commandID == soloSlotCommand ? "layer_solo"
                               : info.commandID == muteSlotCommand ? "layer_mute" : "layer_masterfx";
                // The new value is the opposite of what the processor reports now, as a full 0 or
                // 1: 0.8 becomes 0 and 0.2 becomes 1.
                pushSlotParameter (processor, slotIndex, id, processor.getLayerParameter (id, slotIndex) > 0.5f ? 0.0f : 1.0f);
            }
            return true;
        case increaseVolumeCommand:
        case decreaseVolumeCommand:
            if (slot != nullptr)
            {
                const float step = info.commandID == increaseVolumeCommand ? 0.01f : -0.01f;
                pushSlotParameter (processor, slotIndex, "layer_gain",
                                   juce::jlimit (0.0f, 1.0f, processor.getLayerParameter ("layer_gain", slotIndex) + step));
            }
            return true;
        case exportFlacCommand:
            exportCurrentSoundToFlac();
            return true;
        case deletePresetCommand:
            deleteSelectedPreset();
            return true;
        case midiPanicCommand:
            processor.allNotesOff();
            return true;
        case saveCommand:
            saveCurrentFile();
            return true;
        case toggleRecordCommand:
            // If recording couldn't be toggled, the button is put back to off. No notification is
            // sent, so the correction isn't taken for a click.
            if (! toggleRecording() && recButton != nullptr)
                recButton->setToggleState (false, juce::dontSendNotification);
            return true;
        case reverseSoundCommand:
            if (auto* panel = layerHolder->getPanel (slotIndex))
                panel->reverse();
            return true;
        case clearSlotAudioCommand:
            processor.clearSlot (slotIndex);
            return true;
        case clearAllAudioCommand:
            // Clears slot by slot and without a question, unlike clearAllSlotsCommand, which asks
            // first and goes through resetSlots.
            for (int i = 0; i < processor.getNumSlots(); ++i)
                processor.clearSlot (i);
            return true;
        case togglePauseCommand:
            // A missing pauseState reads as false, so the first use sets it to true. Without a
            // valid recorder state nothing happens.
            if (recorderState.isValid())
                recorderState.setProperty ("pauseState", ! (bool) recorderState.getProperty ("pauseState", false), nullptr);
            return true;
        case targetParameterCommand:
            targetParameterUnderMouse();
            return true;
        case setTargetCcCommand:
        case setLoadCcCommand:
            learnController (info.commandID == setTargetCcCommand);
            return true;
        case spotToDawCommand:
            spotToDaw();
            return true;
        case renameRecordingCommand:
            renameSelectedRecording();
            return true;
        case scanFilesCommand:
        {
            juce::StringArray paths;
            for (auto* item : getSelectedTransfers())
                if (auto* row = dynamic_cast<SamplerTransferTreeViewItem*> (item))
                {
                    const auto path = row->getNode().getProperty ("file_path").toString();
                    // Only files that exist are passed on. The hook gets them all in one call and
                    // isn't called at all for an empty list.
                    if (juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile())
                        paths.add (path);
                }
            if (! paths.isEmpty() && scanFilesHook)
                scanFilesHook (paths);
            return true;
        }
        case namingOptionsCommand:
            showNamingOptions();
            return true;
        case copyModulationCommand:
            if (slot != nullptr)
                modulationClipboard = slot->getHolder().modSettings.createCopy();
            return true;
        case pasteModulationCommand:
            if (slot != nullptr && modulationClipboard.isValid())
            {
                // Another handle to the slot's own tree, so the changes below reach the slot. The
                // paste replaces the items and doesn't merge them; properties on the tree itself
                // stay as they are.
                auto modulation = slot->getHolder().modSettings;
                modulation.removeAllChildren (nullptr);
                for (const auto& item : modulationClipboard)
                    modulation.appendChild (item.createCopy(), nullptr);
            }
            return true;
        case clearModulationCommand:
            if (slot != nullptr
                && QLAlertPresenter::askOkCancel ("Clear Modulation", "Are you sure you want to clear the modulation on the current layer", plainBox))
            {
                auto modulation = slot->getHolder().modSettings;
                modulation.removeAllChildren (nullptr);
                modulation.setProperty ("active", true, nullptr);
            }
            return true;
        case copyParametersCommand:
            if (slot != nullptr)
            {
                SamplerContainer container;
                slot->writeToContainer (container, false);
                // The sounds are taken out, so the clipboard carries parameters only. If
                // serializing fails, the earlier clipboard is kept.
                container.clear_sound_list();
                if (const auto block = QLProtoCodec::serialize (container))
                    parameterClipboard = std::make_unique<juce::MemoryBlock> (std::move (*block));
            }
            return true;
        case pasteParametersCommand:
            if (parameterClipboard != nullptr)
            {
                SamplerContainer container;
                // The slot is only touched once the bytes have been parsed successfully.
                if (QLProtoCodec::parse (container, parameterClipboard->getData(), parameterClipboard->getSize()))
                    processor.restoreSlotFromContainer (container, slotIndex);
            }
            return true;
        case recallSettingsCommand:
            recallSelectedSettings();
            return true;
        case reembedFilesCommand:
            reembedSelectedFiles();
            return true;
        case loadFromReaperCommand:
            if (processor.dawSoundProvider)
            {
                const auto sound = processor.dawSoundProvider();
                // Either a file or a path is enough. If the provider returns neither, the slot
                // keeps its sound.
                if (sound.sourceFile != juce::File() || sound.sourcePath.isNotEmpty())
                    processor.loadIntoSlot (sound, slotIndex);
            }
            return true;
        case openPatchCommand:
        {
            QLChooserRequest request;
            request.title = "Please choose a preset";
            request.patterns = "*.fe88;*.ferrite";
            const auto file = QLChooserPresenter::chooseOne (request);
            if (file != juce::File())
                openFile (file, true);
            return true;
        }
        case showPluginWindowsCommand:
            if (slot != nullptr)
                slot->getHolder().showActivePluginEditors (this);
            return true;
        case hidePluginWindowsCommand:
            if (slot != nullptr)
                slot->getHolder().closePluginEditors (true);
            return true;
        case arrangePluginWindowsCommand:
            if (slot != nullptr)
                slot->getHolder().arrangePluginEditors (this);
            return true;
        case saveAsPresetCommand:
            saveAsPreset();
            return true;
        case newModulationItemCommand:
            if (slot != nullptr)
            {
                // The item starts switched on, with a range of 0 to 1 and no destination. Its
                // properties are all set before it is appended, so listeners on the slot's tree
                // see one finished item instead of a series of changes.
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
        case assignLastParameterCommand:
            assignLastMovedParameter();
            return true;
        case previousSlotCommand:
            currentSlot = (int) currentSlot.getValue() - 1;
            return true;
        case nextSlotCommand:
            currentSlot = (int) currentSlot.getValue() + 1;
            return true;
        case toggleSustainCommand:
            // Flipped before the hook is called, so the hook gets the new state. The tick in
            // getCommandInfo reads this same flag.
            sustainOn = ! sustainOn;
            if (sustainHook)
                sustainHook (sustainOn);
            else
                logMissingHook ("sustainHook");
            return true;
        case writeStemsCommand:
            // A preference that was never stored reads as false, the same default as in
            // getCommandInfo, so the first use turns it on.
            ferritePrefs.setProperty ("writeStems", ! (bool) ferritePrefs.getProperty ("writeStems", false), nullptr);
            return true;
        default:
            return false;
    }
}
