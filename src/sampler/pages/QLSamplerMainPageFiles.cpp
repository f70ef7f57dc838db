/*
 * Saves, opens and loads files for the main page, and passes slot and velocity-curve changes on to
 * the processor. Saving carries the identity over, writes the file and then updates the recent
 * list and the preset name through noteSavedFile. Opening picks a loader by file type and changes
 * the name only after a successful load. Sound files take another path: they are wrapped in a
 * playerAttributes record that the processor loads into a slot.
 */
#include "sampler/pages/main/QLFerriteMainPage.h"

#include "foundation/values/QLCFDictionary.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "sampler/pages/main/SamplerComponentHolder.h"
#include "sampler/pages/slots/QLSlotHolder.h"
#include "sampler/engine/processor/QLSamplerAudioProcessor.h"
#include "sampler/pages/curves/QLVelocityCurves.h"
#include "sampler/pages/files/QLSamplerStateFiles.h"
#include "sampler/presets/browser/QLSamplerPresetsComponent.h"
#include "scanning/gateway/QLAudioScanner.h"

#include <boost/make_shared.hpp>

// The page's file operations (the formats are QLSamplerStateFiles') and its velocity curves.

namespace
{
/** A save that did not write everything: logged, and shown as "Write Error". */
void reportSamplerWriteError (const juce::File& target, const juce::Result& result)
{
    const auto text = "Unable to save " + target.getFullPathName() + ": " + result.getErrorMessage();
    juce::Logger::writeToLog ("Write Error: " + text);
    QLAlertPresenter::showMessage ("Write Error", text);
}

// True for a file at any depth below the folder, but not for the folder itself. An empty folder
// path, meaning no library, contains nothing.
bool liesInside (const juce::File& file, const juce::File& folder)
{
    return folder != juce::File() && file.isAChildOf (folder);
}
}

juce::File QLFerriteMainPage::getLibraryFolder()
{
    return QLSamplerStateFiles::findLibraryFolder (ferritePrefs);
}

// A partly failed save can still count as saved: the name and recent list follow
// written.presetStored, while the error message follows the result. One call can therefore both
// rename the current preset and report an error. The library rescan depends on neither, only on
// where the target lies.
juce::Result QLFerriteMainPage::savePreset (const juce::File& target)
{
    const auto library = getLibraryFolder();
    if (! library.isDirectory())
    {
        // Nothing is written without a library folder; the user learns why.
        const auto result = juce::Result::fail ("no library folder was chosen");
        reportSamplerWriteError (target, result);
        return result;
    }

    juce::Logger::writeToLog ("Saving Ferrite Preset");
    QLSamplerStateFiles::carryOverIdentity (processor, presetBrowser.get(), target);
    QLSamplerStateFiles::Counts written;
    const auto result = QLSamplerStateFiles::writePresetFile (processor, target, &written);

    if (liesInside (target, library) && presetBrowser != nullptr)
        presetBrowser->rescanLibrary();

    // The file holds this state once its preset row is in, even when some audio failed.
    if (written.presetStored)
        noteSavedFile (target);
    if (result.failed())
        reportSamplerWriteError (target, result);
    return result;
}

// Unlike savePreset, this works without a library folder and treats the write as all or nothing:
// after a failure there is no rescan, and the name and recent list stay as they were.
juce::Result QLFerriteMainPage::savePatch (const juce::File& target)
{
    juce::Logger::writeToLog ("Saving Ferrite Patch");
    QLSamplerStateFiles::carryOverIdentity (processor, presetBrowser.get(), target);
    const auto result = QLSamplerStateFiles::writePatchFile (processor, target);
    if (result.failed())
    {
        reportSamplerWriteError (target, result);
        return result;
    }

    if (presetBrowser != nullptr && liesInside (target, getLibraryFolder()))
        presetBrowser->rescanLibrary();
    noteSavedFile (target);
    return result;
}

// Shared by both save methods. The full path, not just the file name, becomes the preset name, and
// openFile sets it in the same form.
void QLFerriteMainPage::noteSavedFile (const juce::File& file)
{
    QLSamplerStateFiles::noteRecent (recents, "save", file);
    processor.setPresetName (file.getFullPathName());
    repaint();   // the side panel lists the recent files
}

void QLFerriteMainPage::openFile (const juce::File& file, bool addToRecents)
{
    if (! file.existsAsFile())
        return;

    // Stays false unless a loader succeeds. A file of neither type leaves silently through the
    // last branch, while a recognised file that cannot be read gets the message below.
    bool loaded = false;
    if (QLSamplerStateFiles::isPatchFile (file))
        loaded = loadPatchFile (file);
    else if (QLSamplerStateFiles::isPresetFile (file))
        loaded = loadPresetFile (file);
    else
        return;

    // A file that loaded nothing must not become the current preset's name: a later save would
    // write the preset that is still loaded over it.
    if (! loaded)
    {
        QLAlertPresenter::showMessage ("Open Error", "Unable to open " + file.getFullPathName()
                                                         + ": it holds no sampler patch or preset that can be read. "
                                                           "The current preset was kept.");
        return;
    }

    processor.setPresetName (file.getFullPathName());
    if (addToRecents)
        QLSamplerStateFiles::noteRecent (recents, "open", file);
}

// Checks for the file itself, so it can be called without openFile. Failure is only logged here;
// openFile is what shows it to the user.
bool QLFerriteMainPage::loadPatchFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return false;
    if (QLSamplerStateFiles::readPatchFile (processor, file))
        return true;
    juce::Logger::writeToLog ("Not a sampler patch: " + file.getFullPathName());
    return false;
}

bool QLFerriteMainPage::loadPresetFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return false;
    if (QLSamplerStateFiles::readPresetFile (processor, file))
        return true;
    juce::Logger::writeToLog ("No sampler preset in " + file.getFullPathName());
    return false;
}

bool QLFerriteMainPage::isInterestedInFileDrag (const juce::StringArray& files)
{
    return QLSamplerStateFiles::acceptsDroppedFiles (files);
}

namespace
{
/** The record of a sound file opened by path, with the metadata the scanner reads; none when
    the scanner cannot read it. */
std::unique_ptr<playerAttributes> samplerFileRecord (const juce::File& file)
{
    QLAudioScanner scanner (file);
    if (! scanner.isValid())
        return nullptr;

    auto record = std::make_unique<playerAttributes>();
    record->sourceFile = file;
    record->sourcePath = file.getFullPathName();
    record->sourceType = 6;
    record->metadata = scanner.getMetadata();
    // Guarantees a dictionary even for a file without metadata, because loadFileChannelsIntoSlot
    // writes into it without a null check.
    if (record->metadata == nullptr)
        record->metadata = boost::make_shared<QLCFDictionary>();
    return record;
}
}

// A slot of -1 means the currently selected one; any other number is passed on as it is. A file
// the scanner cannot read leaves the slot untouched and shows no message.
void QLFerriteMainPage::loadFileIntoSlot (const juce::File& file, int slot)
{
    auto record = samplerFileRecord (file);
    if (record == nullptr)
        return;
    processor.loadIntoSlot (*record, slot == -1 ? (int) currentSlot.getValue() : slot);
}

void QLFerriteMainPage::loadFileChannelsIntoSlot (const juce::File& file, const juce::BigInteger& channels, int slot)
{
    auto record = samplerFileRecord (file);
    if (record == nullptr)
        return;
    // The channel choice travels inside the metadata as a matrix string, so it has to be stored
    // before the record is handed to the processor.
    record->metadata->setString (QLSamplerStateFiles::monitorMatrixFor (channels), "_monitormatrix");
    processor.loadIntoSlot (*record, slot == -1 ? (int) currentSlot.getValue() : slot);
}

// Only the first child of the tree is loaded; further sounds are ignored. An invalid or empty tree
// changes nothing, and the slot number is handed on as given.
void QLFerriteMainPage::loadSoundTreeIntoSlot (juce::ValueTree sounds, int slot)
{
    if (! sounds.isValid() || sounds.getNumChildren() == 0)
        return;

    playerAttributes record;
    record.restoreFromSoundTree (sounds.getChild (0));
    processor.loadIntoSlot (record, slot);
}

void QLFerriteMainPage::removeSlot (int index)
{
    if (! juce::isPositiveAndBelow (index, processor.getNumSlots()))
        return;
    // The strip and the layer panel go first: both hold the slot's layer, which the engine frees.
    slotHolder->removeTrack (index);
    // The same index addresses the strip, the layer panel and the engine slot, so all three must
    // be removed together or the later indices would no longer match.
    layerHolder->remove (index);
    processor.removeSlot (index);
    resized();
}

void QLFerriteMainPage::buildVelocityCurves()
{
    QLVelocityCurves::rebuildBuiltIns (velocityCurves);
}

// The curve is written into the table obtained from the processor, so nothing is kept in the page.
void QLFerriteMainPage::applyVelocityCurve (juce::ValueTree curve)
{
    QLVelocityCurves::fillVelocityTable (curve, processor.getVelocityTable());
}
