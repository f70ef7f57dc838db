#include "sampler/engine/processor/QLSamplerAudioProcessor.h"

#include "app/services/QLApplication.h"
#include "foundation/values/QLCFDictionary.h"
#include "protocol/codec/QLProtoCodec.h"
#include "sampler/engine/slot/QLLayerParameterHolder.h"
#include "sampler/engine/slot/QLSamplerControlQueue.h"
#include "sampler/engine/slot/QLSynthesiser.h"
#include "sampler/pages/services/QLSamplerMainPage.h"

#include "sampler.pb.h"
#include "sampler.ql.h"

namespace
{
// The control queue and the "addrecording" hook are the sampler's, one per process: the processor
// made last owns them.
std::atomic<QLSamplerAudioProcessor*> samplerQueueOwner { nullptr };

void samplerWriteTree (const juce::ValueTree& tree, std::string* out)
{
    juce::MemoryOutputStream stream;
    tree.writeToStream (stream);
    out->assign (static_cast<const char*> (stream.getData()), stream.getDataSize());
}
}

QLSamplerAudioProcessor::QLSamplerAudioProcessor()
    : QLPlainAudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    for (int i = 0; i < numSlots; ++i)
        slots.push_back (std::make_unique<QLSynthesiser> (i));

    // Made here, on the message thread: the loader and audio threads take references to post.
    const juce::WeakReference<QLSamplerAudioProcessor> madeHere (this);
    juce::ignoreUnused (madeHere);

    currentSlot = 0;
    currentSlot.addListener (this);

    loader = std::make_unique<QLSynthLoaderThread>();
    loader->completionCallback = [this] (QLSharedAttributes request, QLSharedAudio audio, int sampleRate, int slot, bool flag,
                                         const juce::String& text, int last)
    {
        handleLoadedSound (std::move (request), std::move (audio), sampleRate, text, flag, slot, last);
    };

    audioLoader = [this] (QLSharedAttributes attributes) { return loadAudioNow (std::move (attributes)); };

    auto& queue = QLSamplerControlQueue::getInstance();
    samplerQueueOwner = this;
    queue.setApplier ([this] (const QLSamplerControlQueue::Record& r) { applyControlRecord (r); });

    application = QLApplication::getInstance();
    samplerPrefs = application->ferritePrefs;
    samplerPrefs.addListener (this);
    readControllerPreferences();

    callbacks = application->temp.getOrCreateChildWithName ("fe88callbacks", nullptr);
    juce::WeakReference<QLSamplerAudioProcessor> self (this);
    callbacks.setProperty ("addrecording", juce::var (juce::var::NativeFunction ([self] (const juce::var::NativeFunctionArgs& args)
    {
        return self != nullptr ? addRecordingHook (self.get(), args) : juce::var();
    })), nullptr);
}

QLSamplerAudioProcessor::~QLSamplerAudioProcessor()
{
    // The loader may be completing a load into a slot: it goes before the slots.
    loader.reset();

    auto* expected = this;
    if (samplerQueueOwner.compare_exchange_strong (expected, nullptr))
    {
        auto& queue = QLSamplerControlQueue::getInstance();
        queue.setConsumerRunning (false);
        queue.setApplier (nullptr);
        // The record effect's hook captured this processor.
        callbacks.removeProperty ("addrecording", nullptr);
    }

    samplerPrefs.removeListener (this);
    currentSlot.removeListener (this);
    masterReference.clear();
}

//==============================================================================
void QLSamplerAudioProcessor::prepareToPlay (double sampleRate, int blockSize)
{
    for (auto& slot : slots)
    {
        slot->getHolder().prepareToPlay (sampleRate, blockSize);
        slot->getHolder().getModulationHandler()->setConsumerRunning (true);
    }

    if (samplerQueueOwner == this)
        QLSamplerControlQueue::getInstance().setConsumerRunning (true);
    prepared = true;
}

void QLSamplerAudioProcessor::releaseResources()
{
    prepared = false;
    if (samplerQueueOwner == this)
        QLSamplerControlQueue::getInstance().setConsumerRunning (false);
    for (auto& slot : slots)
        slot->getHolder().getModulationHandler()->setConsumerRunning (false);
}

void QLSamplerAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const QLSamplerAudioRole role;
    drainControlQueue();
    processMidiControllers (midi);

    for (auto& slot : slots)
        slot->getHolder().getModulationTable();

    buffer.clear();
}

//==============================================================================
void QLSamplerAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    SamplerPreset preset;
    preset.set_version (1);
    preset.set_output_gain (1.0f);
    preset.set_uuid (juce::Uuid().toString().toStdString());

    for (auto& slot : slots)
    {
        auto& holder = slot->getHolder();
        auto* container = preset.add_slots();
        container->set_version (1);
        container->set_trees_compressed (false);
        samplerWriteTree (holder.effectTree, container->mutable_params_tree());
        samplerWriteTree (holder.miscTree, container->mutable_misc_tree());
        samplerWriteTree (holder.modSettings, container->mutable_modsettings_tree());
        samplerWriteTree (holder.getPluginState(), container->mutable_plugin_params_tree());
    }

    const auto size = preset.ByteSizeLong();
    destData.setSize (size);
    if (size > 0 && ! preset.SerializeToArray (destData.getData(), (int) size))
        jassertfalse;
}

void QLSamplerAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    state.replaceAll (data, (size_t) juce::jmax (0, sizeInBytes));
}

void QLSamplerAudioProcessor::addRecording (const juce::String& path, const QLCFDictionary*)
{
    recordings.add (path);
}

juce::String QLSamplerAudioProcessor::render (int, QLCFDictionary*)
{
    return {};
}

void QLSamplerAudioProcessor::handleSecondaryMidi (juce::MidiInput*, const juce::MidiMessage&)
{
    ++secondaryMessages;
}

juce::var QLSamplerAudioProcessor::addRecordingHook (QLSamplerAudioProcessor* processor, const juce::var::NativeFunctionArgs& args)
{
    if (processor == nullptr || args.numArguments < 1)
        return {};

    const auto text = args.arguments[0].toString();
    if (text.isEmpty())
        return {};

    const auto file = juce::File::isAbsolutePath (text) ? juce::File (text)
                                                        : juce::File::getCurrentWorkingDirectory().getChildFile (text);
    processor->addRecording (file.getFullPathName(), nullptr);
    return {};
}

//==============================================================================
void QLSamplerAudioProcessor::valueChanged (juce::Value& value)
{
    if (value.refersToSameSourceAs (currentSlot))
        currentSlotIndex = juce::jlimit (0, numSlots - 1, (int) currentSlot.getValue());
}

void QLSamplerAudioProcessor::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (tree == samplerPrefs && (property == juce::Identifier ("loadcc") || property == juce::Identifier ("targetcc")))
        readControllerPreferences();
}

void QLSamplerAudioProcessor::readControllerPreferences()
{
    loadController = (int) samplerPrefs.getProperty ("loadcc", 109);
    targetController = (int) samplerPrefs.getProperty ("targetcc", -1);
}

void QLSamplerAudioProcessor::post (std::function<void()> action)
{
    juce::WeakReference<QLSamplerAudioProcessor> self (this);
    juce::MessageManager::callAsync ([self, action = std::move (action)]
    {
        if (self != nullptr)
            action();
    });
}

QLSamplerMainPage* QLSamplerAudioProcessor::getOpenPage() const noexcept
{
    return page.getComponent();
}

void QLSamplerAudioProcessor::showLayerOnPage (int slot)
{
    post ([this, slot]
    {
        if (auto* p = getOpenPage())
            p->showLayer (slot);
    });
}

//==============================================================================
void QLSamplerAudioProcessor::loadIntoSlot (const playerAttributes& request, int slot)
{
    loader->addLoadRequest (request, {}, false, slot);
}

void QLSamplerAudioProcessor::handleLoadedSound (QLSharedAttributes request, QLSharedAudio audio, int sampleRate,
                                                 const juce::String&, bool, int slot, int)
{
    if (! juce::isPositiveAndBelow (slot, numSlots))
        return;

    if (request != nullptr && request->metadata != nullptr)
        if (auto data = request->metadata->getData ("_FerritePreset"))
        {
            std::shared_ptr<juce::MemoryBlock> bytes (data.release());
            post ([this, bytes, slot, audio, request] { applySoundPreset (this, bytes, slot, audio, request); });
            return;
        }

    auto& synth = *slots[(size_t) slot];
    synth.loadSound (request, audio, (double) sampleRate);
    synth.announceCurrentSound();
    showLayerOnPage (slot);

    // The state is read where the trees live, after the slot's own posted changes.
    post ([this] { saveStateToLibraryFolder ("backup.fe88"); });
}

void QLSamplerAudioProcessor::applySoundPreset (QLSamplerAudioProcessor* processor, std::shared_ptr<juce::MemoryBlock> bytes,
                                                int slot, QLSharedAudio audio, QLSharedAttributes request)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (processor == nullptr || bytes == nullptr || ! juce::isPositiveAndBelow (slot, numSlots))
        return;

    SoundPreset preset;
    if (! QLProtoCodec::parse (preset, bytes->getData(), bytes->getSize()) || ! preset.has_slot())
    {
        juce::Logger::writeToLog ("Unable to read the sampler preset of a loaded sound");
        return;
    }

    QLSoundSources sources;
    sources.embeddedAudio = [audio] { return audio; };
    sources.attributesOverride = request;

    const SamplerPreset empty;
    processor->getSlot (slot).restoreFromContainer (empty, preset.slot(), sources, true);

    if (auto* p = processor->getOpenPage())
    {
        p->showLayer (slot);
        p->refreshSlots();
    }

    processor->saveStateToLibraryFolder ("backup.fe88");
}

QLSharedAudio QLSamplerAudioProcessor::loadAudioNow (QLSharedAttributes attributes)
{
    if (attributes == nullptr)
        return {};

    auto path = attributes->sourcePath;
    if (attributes->url.isNotEmpty() && ! path.startsWith ("http")
        && ! (juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile()))
        path = attributes->url;

    QLSynthLoaderThread converter (false);
    return converter.convertToBuffer (path, attributes->metadata, {}, {}, {});
}

void QLSamplerAudioProcessor::postProgress (float value)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        if (auto* p = getOpenPage())
            p->setProgress (value);
        return;
    }

    // The page is looked up when the call runs: one closed meanwhile gets nothing.
    post ([this, value]
    {
        if (auto* p = getOpenPage())
            p->setProgress (value);
    });
}

void QLSamplerAudioProcessor::saveStateToLibraryFolder (const juce::String& fileName)
{
    juce::MemoryBlock bytes;
    getStateInformation (bytes);

    const auto path = samplerPrefs.getProperty ("libraryPath").toString();
    if (! juce::File::isAbsolutePath (path) || ! juce::File (path).isDirectory())
        return;

    const auto file = juce::File (path).getChildFile (fileName);
    file.deleteFile();
    if (! file.replaceWithData (bytes.getData(), bytes.getSize()))
        juce::Logger::writeToLog ("Unable to write " + file.getFullPathName());
}

std::unique_ptr<QLSamplerMainPage> QLSamplerAudioProcessor::createSamplerPage()
{
    auto created = std::make_unique<QLSamplerMainPage>();
    created->setSize (900, 620);
    page = created.get();
    created->keepConnection (loader->progress.connect ([this] (float value) { postProgress (value); }));

    post ([this] { currentSlot.getValueSource().sendChangeMessage (true); });
    return created;
}

void QLSamplerAudioProcessor::clearSlot (int index)
{
    if (! juce::isPositiveAndBelow (index, numSlots))
        return;

    slots[(size_t) index]->clearSound();
    showLayerOnPage (index);
}

//==============================================================================
void QLSamplerAudioProcessor::drainControlQueue()
{
    const QLSamplerAudioRole role;
    QLSamplerControlQueue::getInstance().drain ([this] (const QLSamplerControlQueue::Record& r) { applyControlRecord (r); });
}

namespace
{
const juce::String& samplerSoloId()
{
    static const juce::String id ("layer_solo");
    return id;
}
}

void QLSamplerAudioProcessor::applyControlRecord (const QLSamplerControlQueue::Record& r)
{
    static const int soloHash = samplerSoloId().hashCode();
    if (r.idHash == soloHash)
    {
        // Solo on one slot silences the others and makes it the current slot; solo off clears
        // every slot's solo.
        for (int i = 0; i < numSlots; ++i)
        {
            const bool soloed = r.value >= 0.5f && i == r.slot;
            slots[(size_t) i]->getHolder().setParameter (samplerSoloId(), soloed ? 1.0f : 0.0f, true, true);
            if (soloed)
                post ([this, i] { currentSlot = i; });
        }
        return;
    }

    if (juce::isPositiveAndBelow ((int) r.slot, numSlots))
        slots[(size_t) r.slot]->getHolder().setParameterByHash (r.idHash, r.value, r.notify, true);
}

void QLSamplerAudioProcessor::processMidiControllers (const juce::MidiBuffer& midi)
{
    for (const auto metadata : midi)
    {
        const auto message = metadata.getMessage();
        if (! message.isController())
            continue;

        const int channel = message.getChannel();
        const int slot = channel == 1 ? currentSlotIndex.load() : channel - 1;
        if (! juce::isPositiveAndBelow (slot, numSlots))
            continue;

        const int number = message.getControllerNumber();
        const int value = message.getControllerValue();

        if (number == targetController.load())
            controlTarget = slot;

        auto postDepth = [this, slot] (boost::signals2::signal<void (int)> QLSamplerAudioProcessor::* signal)
        {
            juce::WeakReference<QLSamplerAudioProcessor> self (this);
            (new BoostVoidSignalMessage ([self, slot, signal]
            {
                if (auto* p = self.get())
                    (p->*signal) ((int) p->getSlot (slot).getHolder().loadHistoryDepth.getValue());
            }))->post();
        };

        if (number == loadController.load())
        {
            if (value == 127)
                postDepth (&QLSamplerAudioProcessor::loadControllerPressed);
            continue;
        }

        if (value != 127)
            continue;

        if (number == 104)
            postDepth (&QLSamplerAudioProcessor::controller104Pressed);
        else if (number == 105)
            postDepth (&QLSamplerAudioProcessor::controller105Pressed);
        else if (number == 108)
        {
            juce::WeakReference<QLSamplerAudioProcessor> self (this);
            (new BoostVoidSignalMessage ([self, slot]
            {
                if (auto* p = self.get())
                    p->getSlot (slot).getHolder().increaseLoadHistory();
            }))->post();
        }
        else if (number == 20)
        {
            // Applied here rather than pushed: the control queue has one producer, the message
            // thread.
            static const juce::Identifier soloName (samplerSoloId());
            const bool soloed = (double) getSlot (slot).getHolder().audioTree.getProperty (soloName, 0.0) >= 0.5;
            applyControlRecord ({ (int32_t) slot, (int32_t) samplerSoloId().hashCode(), soloed ? 0.0f : 1.0f, true });
        }
    }
}
