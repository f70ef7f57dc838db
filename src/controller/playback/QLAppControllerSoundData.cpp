#include "controller/QLAppController.h"

#include "app/preferences/QLApplication.h"
#include "audition/player/QLAudioPlayerInterface.h"
#include "foundation/values/QLCFArray.h"
#include "foundation/values/QLCFDictionary.h"
#include "metadata/formats/PCMReader.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/files/FileReplacement.h"
#include "rack/state/QLPlugInRecall.h"
#include "rack/controller/QLVSTHQController.h"
#include "scanning/gateway/MetadataIO.h"
#include "scanning/gateway/QLAudioScanner.h"
#include "transfer/relink/QLFileLinker.h"

#include <memory>

// A record may carry the saved state of the program's own engines (the sampler's state, preset
// and MIDI, the processing rack) and the markers of its sound. The overview area and the
// player's sampler ask for that state to come back into the engines, and hand edited markers
// back for the record and, where the format holds them, the file.

namespace
{
/** The file whose chunks get the markers: the loaded file, else where the stored path has
    been relinked to, else the stored path as it is. */
juce::File soundDataMarkerFile (const playerAttributes& sound)
{
    if (sound.sourceFile.existsAsFile())
        return sound.sourceFile;

    if (const auto relinked = fileLinkOptionsInstance().resolveFile (sound.sourcePath); relinked.existsAsFile())
        return relinked;

    return juce::File::isAbsolutePath (sound.sourcePath) ? juce::File (sound.sourcePath) : juce::File();
}

bool soundDataWriteMarkersIntoFile (const juce::File& file, const juce::String& markerText)
{
    if (file == juce::File() || ! file.existsAsFile())
        return false;

    QLAudioScanner scanner (file);
    std::unique_ptr<MetadataIO> io (scanner.isValid() ? scanner.openMetadataIO (true, false, false) : nullptr);

    auto* reader = dynamic_cast<PCMReader*> (io.get());
    if (reader == nullptr || reader->getMetadata() == nullptr)
        return false;

    reader->getMetadata()->setString (markerText, "_MarkerList");
    return reader->writeMarkers (false) && ! reader->didWriteFail();
}
}

void QLAppController::loadFerriteProps (boost::shared_ptr<QLCFDictionary> record)
{
    if (record == nullptr)
        record = currentSound.metadata;
    if (record == nullptr)
        return;

    jassert (record->hasKey ("_ferriteProps"));

    // Only bytes are a sampler state; any other kind of value was not written by the sampler.
    if (auto state = record->getData ("_ferriteProps"); state != nullptr && player != nullptr)
        player->setSamplerState (*state);

    const auto& ferritePrefs = QLApplication::getInstance()->ferritePrefs;
    if (! (bool) ferritePrefs.getProperty ("debug", false))
        return;

    const auto libraryPath = ferritePrefs.getProperty ("libraryPath").toString();
    if (! juce::File::isAbsolutePath (libraryPath) || ! juce::File (libraryPath).isDirectory())
        return;

    if (auto midi = record->getData ("_ferriteMidi"))
    {
        const auto midiFile = juce::File (libraryPath).getChildFile ("ferrite.midi");
        const auto written = writeFileWhole (midiFile, [&midi] (juce::OutputStream& out) { return out.write (midi->getData(), midi->getSize()); });
        if (written.failed())
            juce::Logger::writeToLog (written.getErrorMessage());
    }
}

void QLAppController::applyRecalledRack (boost::shared_ptr<QLCFArray> state)
{
    if (commandManager != nullptr)
    {
        commandManager->invokeDirectly (8333, false);
        commandManager->invokeDirectly (8354, false);
    }

    if (auto rack = QLVSTHQController::getInstanceIfCreated())
        rack->loadRackState (state);
}

void QLAppController::recallRackOfRecord (boost::shared_ptr<QLCFDictionary> record)
{
    if (record == nullptr)
        record = currentSound.metadata;
    if (record == nullptr)
        return;

    // A state signed by another installation is reported by the recall itself.
    const auto verified = QLPlugInRecall::verifyRackState (record,
                                                           [this] (boost::shared_ptr<QLCFArray> state) { applyRecalledRack (state); },
                                                           {});
    jassert (verified);
    juce::ignoreUnused (verified);
}

void QLAppController::loadFerritePresetOfLoadedSound()
{
    const auto record = currentSound.metadata;
    if (record == nullptr)
        return;

    jassert (record->hasKey ("_FerritePreset"));

    if (record->getData ("_FerritePreset") != nullptr)
        loadIntoSamplerSlot (0);
}

void QLAppController::writeMarkersOfLoadedSound (juce::ValueTree markers)
{
    const auto record = currentSound.metadata;
    if (record == nullptr || currentSound.sourcePath.isEmpty())
        return;

    // The default XML form (header, lines wrapped at 60, "\r\n") is what the marker readers of
    // the record and of the file chunks take back.
    const auto text = markers.isValid() && markers.getNumChildren() > 0 ? markers.toXmlString() : juce::String();
    record->setString (text, "_MarkerList");

    const auto& path = currentSound.sourcePath;
    const auto extension = juce::File::createFileWithoutCheckingPath (path).getFileExtension();
    if (path.startsWith ("http") || ! (extension.equalsIgnoreCase (".wav") || extension.equalsIgnoreCase (".bwf")))
        return;

    // The file is given the list even when it is empty, so that markers deleted in the overview
    // leave the file's chunks too (an empty text would leave the old chunks in place).
    const auto fileText = markers.isValid() ? markers.toXmlString() : text;
    if (! soundDataWriteMarkersIntoFile (soundDataMarkerFile (currentSound), fileText))
        QLAlertPresenter::showMessage (TRANS ("WAV Marker Error"),
                                       TRANS ("Failed to write the markers back into the audio file.  Make sure you have read/write "
                                              "permission to the file, and its not open by any other applications"));
}
