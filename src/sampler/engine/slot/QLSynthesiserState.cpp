// The slot's saved forms: its SamplerContainer (layer trees and sounds), the "synth" tree and the
// regions tree of its single sound.
#include "sampler/engine/slot/QLSynthesiser.h"
#include "sampler/engine/slot/QLSlotAudioFile.h"

#include "foundation/formats/QLValueTreeData.h"
#include "foundation/values/QLCFDictionary.h"
#include "sampler/engine/parameters/QLSamplerValueMappings.h"
#include "sampler/engine/sound/QLSamplerSound.h"

#include "sampler.pb.h"
#include "platform/text/QLUTF8Text.h"

#include <map>

namespace
{
/** The tree's binary stream, through JUCE's zlib-format compressor at that level when level >= 0. */
void slotStateWriteTree (const juce::ValueTree& tree, int level, std::string* out)
{
    juce::MemoryOutputStream stream (256);
    if (level >= 0)
    {
        juce::GZIPCompressorOutputStream zipped (stream, level, 0);
        tree.writeToStream (zipped);
        // The compressor holds data back until it is flushed. flush also ends the zlib stream, so
        // nothing more can be written to it afterwards, and the bytes taken from stream below are
        // complete.
        zipped.flush();
    }
    else
    {
        tree.writeToStream (stream);
    }
    out->assign (static_cast<const char*> (stream.getData()), stream.getDataSize());
}

/** The tree the bytes hold, or an invalid tree: the bytes come from preset files and host
    states, so they are measured before the framework reads them. */
juce::ValueTree slotStateReadTree (const std::string& bytes, bool compressed)
{
    // An unset protobuf field reads as an empty string, so callers may pass one without a has_
    // check and get an invalid tree.
    if (bytes.empty())
        return {};
    return compressed ? QLValueTreeData::readZlib (bytes.data(), bytes.size())
                      : QLValueTreeData::read (bytes.data(), bytes.size());
}

/** Stored children replace the destination's when there are any; every stored property is then
    set on it. An unreadable tree changes nothing. */
bool slotStateMergeTree (const std::string& bytes, bool compressed, juce::ValueTree& destination)
{
    const auto stored = slotStateReadTree (bytes, compressed);
    if (! stored.isValid())
        return false;

    // Merging rather than replacing keeps what the stored tree does not mention. A destination
    // with a = 0.5 and b = 0 that meets a stored b = 1 ends with a = 0.5 and b = 1; its children
    // stay too when the stored tree has none.
    if (stored.getNumChildren() > 0)
    {
        destination.removeAllChildren (nullptr);
        // A ValueTree node has one parent at most, so the child is copied instead of being moved
        // out of stored while it is iterated.
        for (const auto& child : stored)
            destination.appendChild (child.createCopy(), nullptr);
    }
    for (int i = 0; i < stored.getNumProperties(); ++i)
    {
        const auto name = stored.getPropertyName (i);
        destination.setProperty (name, stored[name], nullptr);
    }
    return true;
}

void slotStateMergeTree (const juce::ValueTree& stored, juce::ValueTree& destination)
{
    // Going through the binary form gives a live tree the same merge rules as stored bytes, and
    // leaves destination sharing no node with stored.
    juce::MemoryOutputStream bytes;
    stored.writeToStream (bytes);
    slotStateMergeTree (std::string (static_cast<const char*> (bytes.getData()), bytes.getDataSize()), false, destination);
}


}

//==============================================================================
bool QLSynthesiser::writeToContainer (SamplerContainer& container, bool withoutSoundProperties)
{
    // Returns false for a slot without sounds. The four settings trees are in the container by
    // then, so false means that there is no sound list, not that nothing was written.
    container.set_version (1);
    // restoreFromContainer reads this flag to choose its decoder for the four trees below. Written
    // compressed without it, they would be taken for plain trees.
    container.set_trees_compressed (true);

    // A ValueTree is a reference to shared data, so the sound properties are removed from a copy;
    // on effectTree itself the removal would change the live slot.
    auto params = holder.effectTree.createCopy();
    if (withoutSoundProperties)
        removeLayerSoundProperties (params);
    slotStateWriteTree (params, 5, container.mutable_params_tree());
    slotStateWriteTree (holder.miscTree.createCopy(), 5, container.mutable_misc_tree());
    slotStateWriteTree (holder.getPluginState(), 5, container.mutable_plugin_params_tree());
    slotStateWriteTree (holder.modSettings.createCopy(), 5, container.mutable_modsettings_tree());

    if (synth.getNumSounds() == 0)
        return false;

    // The source is written while none has been, then again only for another one with metadata.
    const playerAttributes* last = nullptr;
    for (int i = 0; i < synth.getNumSounds(); ++i)
    {
        auto* sound = getSamplerSound (i);
        if (sound == nullptr)
            continue;

        auto* data = container.add_sound_list();
        data->set_trees_compressed (true);
        slotStateWriteTree (sound->createStateTree(), 5, data->mutable_sample_tree());
        // The history is plain (level -1) even though the entry's flag says compressed, and the
        // restore reads it as plain whatever the flag says. Both sides must change together.
        slotStateWriteTree (sound->getProcessHistory(), -1, data->mutable_process_history());

        const auto attributes = sound->getAttributes();
        // Attributes are compared by address. For sounds with attributes A, A, B, where B has
        // metadata, the source tree goes into the first and third entries, and the restore carries
        // A forward to the second. While last is null, a sound without attributes leaves it null
        // and the next one tries again.
        if (last == nullptr || (attributes != nullptr && attributes->metadata != nullptr && attributes.get() != last))
        {
            last = attributes.get();
            if (attributes != nullptr)
                slotStateWriteTree (attributes->toSoundTree(), 9, data->mutable_source_tree());
        }
    }
    return true;
}

void QLSynthesiser::restoreFromContainer (const SamplerPreset& preset, const SamplerContainer& container,
                                          QLSamplerSoundSources& sources, bool clearFirst)
{
    // The slot's settings are merged first, then the sounds are built one by one: attributes,
    // audio, addSound, saved settings, history. With clearFirst false the new sounds join those
    // already there.
    JUCE_ASSERT_MESSAGE_THREAD
    ++numRestores;
    touched = true;

    if (clearFirst)
        synth.clearSounds();

    const bool compressed = container.has_trees_compressed() && container.trees_compressed();

    // The effects are brought up to date only when the tree could be read; otherwise the slot
    // keeps its present settings.
    if (container.has_params_tree() && slotStateMergeTree (container.params_tree(), compressed, holder.effectTree))
    {
        holder.audioTree.copyPropertiesAndChildrenFrom (holder.effectTree, nullptr);
        holder.applyTreeToEffects();
        if (holder.effectTree.hasProperty ("layer_voices"))
            setVoiceCount ((int) samplerParameterFromNormalised ("layer_voices", (float) holder.effectTree["layer_voices"]));
        if ((float) holder.effectTree.getProperty ("layer_mute", 0.0f) > 0.5f)
            holder.muted = true;
    }
    if (container.has_misc_tree())
        slotStateMergeTree (container.misc_tree(), compressed, holder.miscTree);
    if (container.has_plugin_params_tree())
    {
        const auto plugins = slotStateReadTree (container.plugin_params_tree(), compressed);
        if (plugins.isValid())
            holder.setPluginState (plugins);
    }
    if (container.has_modsettings_tree())
        slotStateMergeTree (container.modsettings_tree(), compressed, holder.modSettings);

    // Audio that several sounds share is read once per restore. A key that found nothing stays
    // too (a null buffer), so a missing file or reference is not asked for again.
    std::map<juce::String, QLSharedAudio> cache;
    auto cached = [&cache] (const juce::String& key, const std::function<QLSharedAudio()>& read)
    {
        const auto found = cache.find (key);
        if (found != cache.end())
            return found->second;
        auto audio = read();
        cache[key] = audio;
        return audio;
    };

    // Declared outside the loop so that an entry without a source tree uses the last one read.
    // With source trees in entries 0 and 2 of four, entries 0 and 1 share the first attributes and
    // 2 and 3 the second, which matches how writeToContainer leaves out repeats.
    QLSharedAttributes attributes;
    for (const auto& data : container.sound_list())
    {
        const bool soundCompressed = data.has_trees_compressed() && data.trees_compressed();
        const auto sample = slotStateReadTree (data.sample_tree(), soundCompressed);
        const auto process = data.has_process_history() ? slotStateReadTree (data.process_history(), false) : juce::ValueTree();

        if (sources.attributesOverride != nullptr)
        {
            attributes = sources.attributesOverride;
        }
        else if (data.has_source_tree())
        {
            const auto sourceTree = slotStateReadTree (data.source_tree(), soundCompressed);
            if (sourceTree.isValid())
            {
                // A new object each time: earlier sounds were given the previous pointer, and
                // refilling it would change their attributes as well.
                attributes = std::make_shared<playerAttributes>();
                attributes->restoreFromSoundTree (sourceTree);
            }
        }

        if (attributes == nullptr)
        {
            // No record of where the sound came from, here or earlier in the container.
            jassertfalse;
            continue;
        }

        QLSharedAudio audio, original;
        bool fromSource = false;

        // The first case that fits decides where the audio comes from: the carrier, a file in the
        // samples folder, a reference by hash, or the original source. The cases do not back each
        // other up: a missing file leaves audio null and the hash is not tried.
        if (container.audio_from_carrier())
        {
            if (sources.embeddedProvider)
                audio = sources.embeddedProvider (0);
        }
        else if (preset.has_samples_folder() && data.has_audio_file_name())
        {
            const auto name = QLUTF8Text::toString (data.audio_file_name().c_str());
            const auto folderPath = QLUTF8Text::toString (preset.samples_folder().c_str());
            audio = cached (name, [&]() -> QLSharedAudio
            {
                if (! juce::File::isAbsolutePath (folderPath) || ! juce::File (folderPath).isDirectory())
                    return {};
                // A name with a folder part does not leave the samples folder.
                const auto file = juce::File (folderPath).getChildFile (juce::File::createLegalFileName (name));
                return file.existsAsFile() ? QLSlotAudioFile::read (file) : QLSharedAudio();
            });
        }
        else if (data.has_audio_hash())
        {
            const auto reference = QLUTF8Text::toString (data.audio_hash().c_str());
            audio = cached (reference, [&] { return sources.referenceProvider ? sources.referenceProvider (reference) : QLSharedAudio(); });
            if (data.has_unprocessed_audio_hash())
            {
                // original becomes the sound's unprocessed audio further down, from which later
                // stretching starts again, so the stretch already in audio is not applied twice.
                const auto unprocessed = QLUTF8Text::toString (data.unprocessed_audio_hash().c_str());
                original = cached (unprocessed, [&] { return sources.referenceProvider ? sources.referenceProvider (unprocessed) : QLSharedAudio(); });
            }
        }
        else
        {
            const auto key = attributes->sourcePath;
            const auto found = cache.find (key);
            // Failures are not kept here, unlike in cached: each sound whose source is missing
            // asks again and adds its own entry to missingSources. A null left under the same key
            // by another case counts as not found.
            if (found != cache.end() && found->second != nullptr)
            {
                audio = found->second;
            }
            else
            {
                if (sources.sourceProvider)
                    audio = sources.sourceProvider (attributes);
                if (audio != nullptr)
                {
                    cache[key] = audio;
                    fromSource = true;
                }
                else
                {
                    if (auto* missing = sources.missingSources.getArray())
                        missing->add (attributes->url.isNotEmpty() ? attributes->url : attributes->sourcePath);
                    if (juce::MessageManager::existsAndIsCurrentThread())
                        juce::Logger::writeToLog ("Source Not Found:" + attributes->sourcePath);
                }
            }
        }

        // An unreadable sample tree still yields arguments for addSound: rate 0, no notes and the
        // slot's own channel counted from 1, so slot 0 passes channel 1.
        const auto sourceRate = (double) sample.getProperty ("sourceSampleRate", 0.0);
        const auto notes = QLSamplerSound::notesFromText (sample.getProperty ("midiNotes").toString());
        const int channel = (int) sample.getProperty ("midiChannel", getSlotIndex() + 1);

        // jmax keeps a negative stored rate away from the unsigned conversion, which is undefined
        // for such a double. The conversion also drops the fraction, 44100.5 becoming 44100, until
        // restoreFromTree sets the exact rate.
        if (auto* sound = addSound (attributes, audio, (unsigned) juce::jmax (0.0, sourceRate), notes, -1, channel, false))
        {
            // The settings go first because replaying a stretch uses the sound's sourceSampleRate.
            sound->restoreFromTree (sample);
            // fromSource is true only for the sound that made sourceProvider deliver its audio;
            // carrier, folder, hash and cached audio skip the replay.
            if (fromSource && process.isValid() && process.getNumChildren() > 0)
                sound->restoreProcessHistory (process);
            if (original != nullptr)
                sound->setOriginalAudio (original);
        }

        // A long restore keeps the user interface alive, unless the caller holds a lock that a
        // posted message could want.
        if (yieldDuringRestore && juce::MessageManager::existsAndIsCurrentThread())
            juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    }

    lastRestoreSources = sources;
}

//==============================================================================
void QLSynthesiser::createStateTree (juce::ValueTree& parent)
{
    juce::ValueTree synthTree ("synth");
    synthTree.appendChild (holder.effectTree, nullptr);
    synthTree.appendChild (holder.miscTree, nullptr);
    synthTree.appendChild (holder.modSettings, nullptr);
    synthTree.appendChild (holder.getPluginState(), nullptr);

    const playerAttributes* last = nullptr;
    for (int i = 0; i < synth.getNumSounds(); ++i)
    {
        auto* sound = getSamplerSound (i);
        if (sound == nullptr)
            continue;

        auto sounds = synthTree.getOrCreateChildWithName ("sounds", nullptr);
        juce::ValueTree soundTree ("sound");
        soundTree.appendChild (sound->createStateTree(), nullptr);
        // The sound keeps its own history node; appending that one instead of a copy would give it
        // a new parent.
        soundTree.appendChild (sound->getProcessHistory().createCopy(), nullptr);

        const auto attributes = sound->getAttributes();
        // The attributes follow only the first of consecutive sounds that share them. For A, A, B,
        // A the tree is written for the first, third and fourth sounds.
        if (attributes.get() != last)
        {
            if (attributes != nullptr)
                soundTree.appendChild (attributes->toSoundTree(), nullptr);
            last = attributes.get();
        }
        sounds.appendChild (soundTree, nullptr);
    }
    parent.appendChild (synthTree, nullptr);
}

void QLSynthesiser::restoreFromStateTree (const juce::ValueTree& synthTree)
{
    touched = true;
    for (const auto& child : synthTree)
    {
        if (child.hasType ("sounds"))
        {
            // Sounds are restored from containers only.
            jassertfalse;
            synth.clearSounds();
            holder.setHasSoundValue (false);
        }
        else if (child.hasType ("params"))
        {
            // Parameters go through setParameter one at a time, unlike in the container restore,
            // which merges the tree and then calls applyTreeToEffects.
            for (int i = 0; i < child.getNumProperties(); ++i)
            {
                const auto name = child.getPropertyName (i);
                holder.setParameter (name.toString(), (float) child[name], true, false);
            }
        }
        else if (child.hasType ("misc"))
        {
            slotStateMergeTree (child, holder.miscTree);
        }
        else if (child.hasType ("modsettings"))
        {
            slotStateMergeTree (child, holder.modSettings);
        }
    }
}

void QLSynthesiser::createRegionsTree (juce::ValueTree& out)
{
    jassert (synth.getNumSounds() == 1);
    auto* sound = getSamplerSound (0);
    if (sound == nullptr)
        return;

    const auto sample = sound->createStateTree();
    // A valid out is filled in place, so whoever else refers to that tree sees the result; its
    // earlier properties and children are replaced. An invalid one is made to refer to the new
    // tree.
    if (out.isValid())
        out.copyPropertiesAndChildrenFrom (sample, nullptr);
    else
        out = sample;

    const auto attributes = sound->getAttributes();
    if (attributes != nullptr && attributes->metadata != nullptr && attributes->metadata->getValueType ("_OriginalRegions") != 0)
        out.setProperty ("ferriteregions", attributes->metadata->getString ("_OriginalRegions", {}), nullptr);

    const auto params = holder.effectTree.createCopy();
    auto plain = [&params] (const char* id) { return samplerParameterFromNormalised (id, (float) params.getProperty (id, 0.0f)); };

    if ((float) params.getProperty ("layer_mute", 0.0f) > 0.5f)
        out.setProperty ("muted", true, nullptr);
    out.setProperty ("loopstart", params["layer_loopstart"], nullptr);
    out.setProperty ("loopstop", params["layer_loopstop"], nullptr);
    out.setProperty ("gain", plain ("layer_gain"), nullptr);
    out.setProperty ("looptype", (float) plain ("layer_looptype"), nullptr);
    out.setProperty ("delay", sound->getPauseDelay(), nullptr);
    out.setProperty ("reversed", sound->isReversed(), nullptr);

    const int octave = (int) plain ("layer_octavepitch");
    const int semitones = (int) plain ("layer_semipitch");
    const int cents = (int) plain ("layer_centspitch");
    // In semitones: octave 1, semitones -3 and cents 50 give 12 - 3 + 0.5 = 9.5. Dividing by 100.0
    // keeps the cents' fraction, which an integer division would drop.
    out.setProperty ("playbackpitch", 12.0 * octave + semitones + cents / 100.0, nullptr);
}
