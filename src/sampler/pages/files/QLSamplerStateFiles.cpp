/*
 * Moves the sampler's state between the engine and its files: saves start from
 * getStateInformation, and loads end in setStateInformation after the file's bytes have been
 * checked. A preset save names each sound's audio in the message, stores the message row, then
 * stores the audio under that row's id. A preset load runs the other way, through a provider that
 * the engine can ask for audio while it restores. The remaining functions serve the page around
 * this: file type tests, recent files, the library folder and monitor routing.
 */
#include "QLSamplerStateFiles.h"
#include "platform/files/FileReplacement.h"

#include "foundation/audio/QLMonitorMatrixSettings.h"
#include "platform/choosers/QLChooserPresenter.h"
#include "protocol/codec/QLProtoCodec.h"
#include "sampler/engine/processor/QLSamplerAudioProcessor.h"
#include "sampler/presets/browser/QLSamplerPresetsComponent.h"
#include "sampler/presets/store/QLFerriteDatabase.h"

#include "sampler.pb.h"
#include "sampler.ql.h"
#include "platform/text/QLUTF8Text.h"

#include <boost/make_shared.hpp>

#include <map>
#include <set>

namespace
{
juce::String stateFilesText (const std::string& text)
{
    return QLUTF8Text::toString (text.data(), (int) text.size());
}

/** Adds a reason once to the list a save reports. */
void addStateFileFailure (juce::StringArray& failures, const juce::String& reason)
{
    failures.addIfNotAlreadyThere (reason);
}

// No reasons means success; reasons A and B become one failure reading "A; B".
juce::Result stateFilesOutcome (const juce::StringArray& failures)
{
    return failures.isEmpty() ? juce::Result::ok() : juce::Result::fail (failures.joinIntoString ("; "));
}
}

//==============================================================================
void QLSamplerStateFiles::addAudioReferences (SamplerPreset& preset, const QLSamplerAudioProcessor& engine)
{
    // Slots and sounds are matched by index alone, so the message must describe the engine's
    // present slots and sounds, in the same order.
    for (int i = 0; i < preset.slots_size(); ++i)
    {
        auto* container = preset.mutable_slots (i);
        for (int j = 0; j < container->sound_list_size(); ++j)
        {
            auto* sound = container->mutable_sound_list (j);
            const auto reference = engine.getSlotSoundHash (i, j);
            // A sound without audio has nothing to name; it is restored from its source.
            jassert (reference.isNotEmpty());
            // A field left unset here makes writePresetFile pass over that audio.
            if (reference.isNotEmpty())
                sound->set_audio_hash (reference.toStdString());

            const auto unprocessed = engine.getSlotOriginalSoundHash (i, j);
            if (unprocessed.isNotEmpty())
                sound->set_unprocessed_audio_hash (unprocessed.toStdString());
        }
    }
}

juce::Result QLSamplerStateFiles::writePresetFile (QLSamplerAudioProcessor& engine, const juce::File& target, Counts* counts)
{
    Counts made;
    juce::MemoryBlock state;
    engine.getStateInformation (state);
    // Refused before the store is opened, so a failed save has not touched the target yet.
    if (state.isEmpty())
        return juce::Result::fail ("the sampler has no state to save");

    QLFerriteDatabase store (target.getParentDirectory(), target.getFileName());
    if (! store.isOpen())
        return juce::Result::fail ("no db");

    auto preset = QLProtoCodec::parsed<SamplerPreset> (state);
    QLFerriteDatabase::Block bytes;
    if (preset)
    {
        addAudioReferences (*preset, engine);
        bytes = QLProtoCodec::serialize (*preset);
    }
    // Reached when the state did not parse or could not be serialised again; the engine's own
    // bytes are then stored unchanged.
    if (bytes == nullptr)
        bytes = boost::make_shared<juce::MemoryBlock> (state);

    juce::StringArray failures;
    // The row goes in first because its id is what every audio row is stored with. Without an id
    // the save stops here, before any audio is encoded.
    const int presetId = store.storePreset (QLFerriteDatabase::presetRowName, bytes);
    if (presetId <= 0)
    {
        if (counts != nullptr)
            *counts = made;
        return juce::Result::fail ("unable to store preset");
    }

    made.presetStored = true;
    // References already dealt with, processed and unprocessed together. Sounds referring to A, A
    // and B give two encodes and two references.
    std::set<juce::String> handled;
    auto storeAudio = [&] (const juce::String& reference, std::shared_ptr<juce::MemoryBlock> data)
    {
        // Counted before the data is looked at, so an encode that yields nothing counts as well.
        ++made.encodes;
        if (data == nullptr || data->isEmpty())
        {
            jassertfalse;
            // The reason is only collected, so the loop goes on with the remaining references and
            // the result fails at the end.
            addStateFileFailure (failures, "unable to create writer");
            return;
        }
        // The move empties the block the engine handed over, so that block must belong to this
        // call alone.
        const auto stored = store.storeSampleData (presetId, reference, boost::make_shared<juce::MemoryBlock> (std::move (*data)));
        if (stored.failed())
            addStateFileFailure (failures, stored.getErrorMessage());
    };

    if (preset)
    {
        for (int i = 0; i < preset->slots_size(); ++i)
        {
            const auto& container = preset->slots (i);
            for (int j = 0; j < container.sound_list_size(); ++j)
            {
                const auto& sound = container.sound_list (j);
                if (sound.has_audio_hash())
                {
                    const auto reference = stateFilesText (sound.audio_hash());
                    // insert reports true only for a reference not seen before, so the engine is
                    // not asked to encode a repeat.
                    if (handled.insert (reference).second)
                        storeAudio (reference, engine.getSlotSoundAudio (i, j));
                }
                if (sound.has_unprocessed_audio_hash())
                {
                    const auto reference = stateFilesText (sound.unprocessed_audio_hash());
                    if (handled.insert (reference).second)
                        storeAudio (reference, engine.getSlotOriginalSoundAudio (i, j));
                }
            }
        }
    }

    // Includes references whose audio failed, since they enter the set before they are stored.
    made.references = (int) handled.size();
    if (counts != nullptr)
        *counts = made;
    return stateFilesOutcome (failures);
}

juce::Result QLSamplerStateFiles::writePatchFile (QLSamplerAudioProcessor& engine, const juce::File& target)
{
    juce::MemoryBlock state;
    engine.getStateInformation (state);
    // An empty state would turn a good patch into an empty file.
    if (state.isEmpty())
        return juce::Result::fail ("the sampler has no state to save");

    // The folder has to exist already; a patch save does not create it.
    if (! target.getParentDirectory().isDirectory())
        return juce::Result::fail ("unable to write " + target.getFullPathName());

    // Written beside the target and moved over it: the old file stays until the new one is whole.
    const auto written = writeFileWhole (target, [&state] (juce::OutputStream& out)
    {
        return out.write (state.getData(), state.getSize());
    });
    if (written.failed())
        return juce::Result::fail ("unable to write " + target.getFullPathName() + " (" + written.getErrorMessage() + ")");
    return juce::Result::ok();
}

bool QLSamplerStateFiles::readPresetFile (QLSamplerAudioProcessor& engine, const juce::File& file, Counts* counts)
{
    if (! file.existsAsFile())
        return false;

    Counts made;
    // Only read: an empty, foreign or damaged file is refused as it is, never given the schema.
    QLFerriteDatabase store (file.getParentDirectory(), file.getFileName(), QLFerriteDatabase::Opening::readingPresetFile);
    if (! store.isOpen())
        return false;
    const auto bytes = store.loadPreset (QLFerriteDatabase::presetRowName);
    // The parsed message is only a check and is dropped; the engine gets the original bytes. Every
    // refusal happens before the engine is touched.
    if (bytes == nullptr || bytes->isEmpty() || ! QLProtoCodec::parsed<SamplerPreset> (*bytes).has_value())
        return false;

    // Each reference is read and decoded once per load; repeats share the decoded audio.
    std::map<juce::String, QLSharedAudio> decoded;
    // Captures locals of this function by reference, so it must not stay in the engine after the
    // function returns.
    engine.referenceProvider = [&store, &decoded, &made] (const juce::String& reference) -> QLSharedAudio
    {
        if (auto found = decoded.find (reference); found != decoded.end())
            return found->second;

        ++made.decodes;
        auto buffer = store.loadSampleData (reference);
        // A miss is not remembered: a missing reference asked for twice adds two decodes and no
        // reference.
        if (buffer == nullptr)
            return {};

        // Wraps the buffer in the engine's pointer type without copying samples. The deleter frees
        // nothing itself; it holds a share of the buffer and lets go of it, so the audio can
        // outlive both the store and the map.
        QLSharedAudio audio (buffer.get(), [keep = buffer] (juce::AudioBuffer<float>*) mutable { keep.reset(); });
        decoded.emplace (reference, audio);
        return audio;
    };

    // Declared after the store, the map and the counts, so it is destroyed before them and removes
    // the provider while its captures are still alive, even if restoring throws.
    struct ProviderReset
    {
        QLSamplerAudioProcessor& engine;
        ~ProviderReset()  { engine.referenceProvider = nullptr; }
    } reset { engine };

    // The provider can answer only during this call, as it is cleared when the function ends.
    engine.setStateInformation (bytes->getData(), (int) bytes->getSize());
    // Counts distinct references that decoded, whereas decodes counts attempts.
    made.references = (int) decoded.size();
    if (counts != nullptr)
        *counts = made;
    return true;
}

bool QLSamplerStateFiles::readPatchFile (QLSamplerAudioProcessor& engine, const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (! file.existsAsFile() || ! file.loadFileAsData (bytes))
        return false;

    // The current state stays unless the file holds a whole patch.
    if (bytes.isEmpty() || ! QLProtoCodec::parsed<SamplerPreset> (bytes).has_value())
        return false;
    engine.setStateInformation (bytes.getData(), (int) bytes.getSize());
    return true;
}

void QLSamplerStateFiles::carryOverIdentity (QLSamplerAudioProcessor& engine, QLSamplerPresetsComponent* browser, const juce::File& target)
{
    if (browser == nullptr || ! target.existsAsFile())
        return;

    // Kept in a local so that the raw UTF-8 pointer passed below stays valid through the call. It
    // has to run ahead of the save, while the target still holds the earlier identity.
    const auto info = browser->getPresetInfo (target);
    engine.setPresetUuid (info.uuid.toRawUTF8());
    engine.setPresetTags (info.tags);
}

//==============================================================================
bool QLSamplerStateFiles::isPatchFile (const juce::File& file)
{
    return file.getFileExtension().equalsIgnoreCase (patchExtension);
}

bool QLSamplerStateFiles::isPresetFile (const juce::File& file)
{
    return file.getFileExtension().equalsIgnoreCase (presetExtension);
}

bool QLSamplerStateFiles::acceptsDroppedFiles (const juce::StringArray& files)
{
    // An empty list is accepted; only the name's ending is tested otherwise, so "Kick.FERRITE"
    // passes and two patches together do not.
    if (files.isEmpty())
        return true;
    if (files.size() > 1)
        return false;
    return files[0].endsWithIgnoreCase (patchExtension) || files[0].endsWithIgnoreCase (presetExtension);
}

void QLSamplerStateFiles::noteRecent (juce::ValueTree recents, const juce::String& type, const juce::File& file)
{
    // The tree is passed by value but shares its data with the caller's, so the edits below show
    // up there. An invalid tree has nowhere to record anything.
    if (! recents.isValid())
        return;

    const auto path = file.getFullPathName();
    for (int i = 0; i < recents.getNumChildren(); ++i)
    {
        if (recents.getChild (i)["path"].toString() == path)
        {
            // The entry keeps its first type: a file recorded as "open" and later noted as "save"
            // moves up but stays "open".
            recents.moveChild (i, 0, nullptr);
            return;
        }
    }

    juce::ValueTree entry (type);
    entry.setProperty ("path", path, nullptr);
    recents.addChild (entry, 0, nullptr);
    // Trimmed from the end, where the oldest entries are: an eleventh entry pushes out the last.
    // The loop also shortens a list that arrived longer than the limit.
    while (recents.getNumChildren() > maxRecents)
        recents.removeChild (recents.getNumChildren() - 1, nullptr);
}

juce::File QLSamplerStateFiles::findLibraryFolder (juce::ValueTree ferritePrefs)
{
    const auto path = ferritePrefs["libraryPath"].toString();
    // A relative or empty path goes straight to the question, since juce::File expects an absolute
    // one.
    if (juce::File::isAbsolutePath (path))
    {
        const juce::File folder (path);
        // createDirectory would make missing parents too, so the parent is tested first; a path
        // whose parent is gone leads to the chooser rather than to a new tree of folders.
        if (! folder.exists() && folder.getParentDirectory().isDirectory())
            folder.createDirectory();
        // Tested again after the creation, which may have failed, and because the path may name an
        // ordinary file.
        if (folder.isDirectory())
            return folder;
    }

    QLChooserRequest request;
    request.title = "Please choose your new ferrite library path";
    request.mode = QLChooserRequest::Mode::openFolders;
    request.native = true;
    const auto chosen = QLChooserPresenter::chooseOne (request);
    if (chosen == juce::File())
        return {};

    // Reached only after a choice, so cancelling leaves the stored path as it was.
    ferritePrefs.setProperty ("libraryPath", chosen.getFullPathName(), nullptr);
    return chosen;
}

juce::String QLSamplerStateFiles::monitorMatrixFor (const juce::BigInteger& channels)
{
    QLMonitorMatrixSettings matrix;
    matrix.clear();
    matrix.reverse = false;

    int output = 0;
    // Channels 0, 3 and 5 are routed to outputs 0, 1 and 2. findNextSetBit gives -1 after the last
    // one, so an empty selection adds no route.
    for (int channel = channels.findNextSetBit (0); channel >= 0; channel = channels.findNextSetBit (channel + 1))
    {
        // Bits come in ascending order, so the first one past the matrix ends the search.
        if (channel >= QLMonitorMatrixSettings::numLegs)
            break;
        matrix.setRoute (channel, output++);
    }
    return matrix.toXmlText();
}
