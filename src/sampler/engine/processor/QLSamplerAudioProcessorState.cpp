#include "sampler/engine/processor/QLSamplerAudioProcessor.h"
#include "platform/files/FileReplacement.h"

#include "protocol/codec/QLProtoCodec.h"
#include "sampler/engine/slot/QLLayerParameterHolder.h"
#include "sampler/engine/voice/QLSamplerVoice.h"
#include "sampler/pages/window/QLSamplerMainPage.h"

#include "sampler.pb.h"
#include "sampler.ql.h"
#include "platform/text/QLUTF8Text.h"

#include <map>
#include <memory>

// The processor's saved forms: its whole state as one SamplerPreset and the files it is written
// to, the preset's identity fields, and the slots' own state (a container, the current slot's
// "synth" tree, the regions of every slot with a sound).

//==============================================================================
void QLSamplerAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    SamplerPreset message;
    message.set_version (1);
    message.set_output_gain (masterGain.load());
    if (preset->has_preserved_text())
        message.set_preserved_text (preset->preserved_text());
    // Without a loaded identity every state gets a new one (not kept: the next state gets another).
    message.set_uuid (preset->has_uuid() ? preset->uuid() : juce::Uuid().toString().toStdString());
    if (preset->has_preset_file_path())
        message.set_preset_file_path (preset->preset_file_path());
    if (preset->has_tags_json())
        message.set_tags_json (preset->tags_json());

    // The changes the slots hold already and their trees do not yet show (the message thread
    // takes them in asynchronously) are taken in first, so that a state saved at once after a
    // change has it.
    const bool onMessageThread = juce::MessageManager::existsAndIsCurrentThread();
    for (auto* slot : slots)
        if (slot->processorState.isVoid())
        {
            if (onMessageThread)
                slot->getHolder().handleUpdateNowIfNeeded();
            slot->writeToContainer (*message.add_slots(), false);
        }

    const auto bytes = QLProtoCodec::serialize (message);
    if (bytes == nullptr)
    {
        jassert (message.ByteSizeLong() == 0);
        return;
    }
    destData.append (bytes->getData(), bytes->getSize());
}

void QLSamplerAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    JUCE_ASSERT_MESSAGE_THREAD
    juce::Logger::writeToLog ("setStateInformation:" + juce::String (sizeInBytes));
    state.replaceAll (data, (size_t) juce::jmax (0, sizeInBytes));

    // Parsed aside first: bytes that are no sampler state leave every slot and the preset as they were.
    auto parsed = std::make_unique<SamplerPreset>();
    if (data == nullptr || sizeInBytes <= 0 || ! QLProtoCodec::parse (*parsed, data, (size_t) sizeInBytes))
    {
        juce::Logger::writeToLog ("setStateInformation: " + juce::String (juce::jmax (0, sizeInBytes))
                                  + " bytes do not parse as a sampler state; state unchanged");
        return;
    }

    auto* editor = getOpenPage();
    auto& queue = *controlQueue;

    // The open page's strips and layer panels hold the slots about to go: they go first, and the
    // restore below gives the page one for each new slot.
    if (editor != nullptr)
        editor->resetSlots (false);

    const juce::SpinLock::ScopedLockType sl (slotLock);
    // A slot nothing has changed since it was made stands in for a new one at its index, and
    // the voices no note has used of the slots that go serve the new slots: each new slot would
    // otherwise allocate 48 voices (a third of a megabyte each) and its effect chain, and a
    // restore makes eight slots or more. The other slots go now, as every slot did before.
    QLSynthesiser::SpareVoices spares;
    std::map<int, std::unique_ptr<QLSynthesiser>> asNew;
    while (! slots.isEmpty())
    {
        std::unique_ptr<QLSynthesiser> slot (slots.removeAndReturn (slots.size() - 1));
        if (slot->isAsNew())
            asNew[slot->getSlotIndex()] = std::move (slot);
        else
            slot->releaseUnusedVoices (spares);
    }
    auto makeSlot = [&asNew, &spares, this] (int index)
    {
        if (const auto kept = asNew.find (index); kept != asNew.end())
        {
            auto* slot = kept->second.release();
            asNew.erase (kept);
            return slot;
        }
        return new QLSynthesiser (index, controlQueue.get(), &spares);
    };
    queue.clear();
    preset = std::move (parsed);
    masterGain = preset->has_output_gain() ? preset->output_gain() : 1.0f;

    QLSamplerSoundSources sources;
    sources.referenceProvider = referenceProvider;
    sources.sourceProvider = sourceProvider;

    static const int soloHash = juce::String ("layer_solo").hashCode();
    for (int i = 0; i < preset->slots_size(); ++i)
    {
        auto* slot = makeSlot (i);
        // The slot lock is held: a posted message that wants it must not run in between.
        slot->yieldDuringRestore = false;
        slot->restoreFromContainer (*preset, preset->slots (i), sources, true);
        slot->yieldDuringRestore = true;
        slots.add (slot);
        if (editor != nullptr)
            editor->createLayerComponent (slot);
        if (slot->isSoloed())
        {
            QLSamplerControlQueue::Record record;
            record.slot = i;
            record.idHash = soloHash;
            record.value = 1.0f;
            record.notify = 1;
            queue.push (record);
        }
    }

    for (int i = slots.size(); i < defaultSlots; ++i)
    {
        auto* slot = slots.add (makeSlot (i));
        if (editor != nullptr)
            editor->createLayerComponent (slot);
    }
    asNew.clear();

    slotCount = slots.size();
    valueChanged (slotCount);

    if (editor != nullptr)
    {
        editor->resized();
        editor->refreshSlots();
    }

    for (auto* slot : slots)
        slot->syncParametersFromCurrentSound();

    prepareToPlay (currentSampleRate, blockSize);
}

juce::String QLSamplerAudioProcessor::getPresetName() const
{
    return preset->has_preset_file_path() ? QLUTF8Text::toString (preset->preset_file_path().c_str()) : juce::String();
}

void QLSamplerAudioProcessor::setPresetName (const juce::String& path)
{
    preset->set_preset_file_path (path.toStdString());
}

bool QLSamplerAudioProcessor::carriesPreservedText() const
{
    return preset->has_preserved_text();
}

void QLSamplerAudioProcessor::setPresetTags (const juce::var& tags)
{
    preset->set_tags_json (juce::JSON::toString (tags).toStdString());
}

void QLSamplerAudioProcessor::setPresetUuid (const char* uuid)
{
    if (uuid != nullptr)
        preset->set_uuid (uuid);
}

void QLSamplerAudioProcessor::clearPreset()
{
    preset->Clear();
}

void QLSamplerAudioProcessor::saveStateToLibrary (const juce::String& fileName)
{
    juce::MemoryBlock bytes;
    getStateInformation (bytes);

    const auto path = samplerPrefs.getProperty ("libraryPath").toString();
    if (! juce::File::isAbsolutePath (path) || ! juce::File (path).isDirectory())
        return;

    // Written beside the target and moved over it: the old file stays until the new one is whole.
    const auto target = juce::File (path).getChildFile (fileName);
    const auto written = writeFileWhole (target, [&bytes] (juce::OutputStream& out)
    {
        return out.write (bytes.getData(), bytes.getSize());
    });
    if (written.failed())
        juce::Logger::writeToLog (written.getErrorMessage());
}

//==============================================================================
void QLSamplerAudioProcessor::restoreSlotFromContainer (const SamplerContainer& container, int index)
{
    if (! juce::isPositiveAndBelow (index, slots.size()))
        return;

    {
        const juce::SpinLock::ScopedLockType sl (slotLock);
        QLSamplerSoundSources sources;
        sources.referenceProvider = referenceProvider;
        sources.sourceProvider = sourceProvider;
        const SamplerPreset empty;
        auto* slot = slots[index];
        slot->yieldDuringRestore = false;
        slot->restoreFromContainer (empty, container, sources, false);
        slot->yieldDuringRestore = true;
    }

    // Only an open sampler window is told.
    if (auto* p = getOpenPage())
    {
        p->showLayer (index);
        p->refreshSlots();
    }
}

bool QLSamplerAudioProcessor::writeFirstSlotToContainer (SamplerContainer& container)
{
    auto* first = getSlot (0);
    if (first == nullptr)
        return false;
    first->writeToContainer (container, false);
    return true;
}

void QLSamplerAudioProcessor::restoreCurrentSlotFromTree (const juce::ValueTree& synthTree)
{
    if (auto* slot = getSlot ((int) currentSlot.getValue()))
    {
        slot->restoreFromStateTree (synthTree);
        slot->syncParametersFromCurrentSound();
    }
}

void QLSamplerAudioProcessor::writeCurrentSlotToTree (juce::ValueTree& parent)
{
    if (auto* slot = getSlot ((int) currentSlot.getValue()))
        slot->createStateTree (parent);
}

juce::ValueTree QLSamplerAudioProcessor::createItemsTree() const
{
    juce::ValueTree items ("items");
    for (auto* slot : slots)
        if (slot != nullptr && slot->getNumSounds() > 0)
        {
            juce::ValueTree regions;
            slot->createRegionsTree (regions);
            if (regions.isValid())
                items.appendChild (regions, nullptr);
        }
    return items;
}
