/*
 * Plays one note through the sampler offline, collects the blocks in memory and hands the joined
 * audio to the file conversion. The preferences are settled first, since the conversion is built
 * from them, and the conversion is created before the processor is reconfigured. A loop then
 * renders until the voices and their tail have ended or a length limit is reached. Afterwards the
 * processor gets its former rate and block size back, and only then is the file written.
 */
#include "sampler/presets/render/QLSamplerRender.h"

#include "app/preferences/QLApplication.h"
#include "audition/writers/LinkedMemoryWriter.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/choosers/QLChooserPresenter.h"
#include "sampler/engine/processor/QLSamplerAudioProcessor.h"
#include "sampler/engine/slot/QLSynthesiser.h"
#include "sampler/engine/sound/QLSamplerSound.h"
#include "sampler/engine/midi/QLMidiLearn.h"
#include "transfer/conversion/NamingScheme.h"
#include "transfer/conversion/QLFileConversion.h"

#include <boost/make_shared.hpp>
#include <boost/core/null_deleter.hpp>

#include <cmath>

namespace
{
/** Renders blocks into the writer; true once the loop's end condition holds. */
struct RenderLoop
{
    // Processor, target and writer are filled by position where the loop is created, so these
    // three must stay first and in this order; the other members start from their defaults.
    juce::AudioProcessor& processor;
    QLOfflineRenderTarget& target;
    LinkedMemoryWriter& writer;
    juce::AudioBuffer<float> buffer { 2, QLSamplerRender::blockSize };
    juce::MidiBuffer midi;
    QLMidiLearn::Ptr learn { QLMidiLearn::getInstance() };
    juce::int64 rendered = 0;

    /** One block; returns whether no slot sounds afterwards and the block's peak. */
    bool block (float& peak)
    {
        // The buffer is the processor's input as well as its output, so the previous block must
        // not be fed back in.
        buffer.clear();
        processor.processBlock (buffer, midi);
        // Runs after processBlock, so it passes on the events as the processor left them.
        if (! midi.isEmpty() && learn != nullptr)
            learn->queueSamplerMidi (midi);
        writer.write (buffer, QLSamplerRender::blockSize, 0);
        rendered += QLSamplerRender::blockSize;
        // Events queued for a block are played once; without this the note-on would start again in
        // every block.
        midi.clear();
        peak = juce::jmax (buffer.getMagnitude (0, 0, QLSamplerRender::blockSize), buffer.getMagnitude (1, 0, QLSamplerRender::blockSize));
        return target.allSlotsSilent();
    }
};

/** The sampler's processor as the render drives it. */
class ProcessorRenderTarget : public QLOfflineRenderTarget
{
public:
    explicit ProcessorRenderTarget (QLSamplerAudioProcessor& p) : processor (p) {}

    juce::AudioProcessor& getProcessor() override  { return processor; }
    void setOfflineRender (bool offline) override  { processor.offlineRender = offline; }
    bool allSlotsSilent() override  { return processor.allSlotsSilent(); }

    double getLongestSoundSeconds() override
    {
        // The wrapper leaves the sampler alone while the render's conversion exists, so the
        // slots hold still; the lock keeps the slot array from changing meanwhile.
        const juce::SpinLock::ScopedLockType sl (processor.slotLock);
        // Lengths are compared in seconds because source rates can differ: 96000 samples at 48000
        // Hz and 88200 at 44100 Hz both count as 2 s. With no usable sound the result stays 0,
        // which the render takes as unknown.
        double longest = 0.0;
        for (int s = 0; s < processor.getNumSlots(); ++s)
            if (auto* slot = processor.getSlot (s))
                for (int i = 0; i < slot->getNumSounds(); ++i)
                    if (auto* sound = slot->getSamplerSound (i); sound != nullptr && sound->getSourceSampleRate() > 0.0)
                        longest = juce::jmax (longest, sound->getLengthInSamples() / sound->getSourceSampleRate());
        return longest;
    }

private:
    QLSamplerAudioProcessor& processor;
};
}

juce::String QLSamplerRender::render (QLSamplerAudioProcessor& sampler, int note, boost::shared_ptr<QLCFDictionary> metadata)
{
    ProcessorRenderTarget target (sampler);
    return render (target, note, std::move (metadata));
}

void QLSamplerRender::install()
{
    QLSamplerAudioProcessor::setRenderer ([] (QLSamplerAudioProcessor& sampler, int note, QLCFDictionary* properties)
    {
        // The caller keeps the dictionary for the call; the render only copies its entries.
        return render (sampler, note, boost::shared_ptr<QLCFDictionary> (properties, boost::null_deleter()));
    });
}

juce::String QLSamplerRender::render (QLOfflineRenderTarget& target, int note, boost::shared_ptr<QLCFDictionary> sourceMetadata)
{
    auto application = QLApplication::getInstance();
    jassert (application != nullptr);
    auto prefs = application->ferritePrefs;
    jassert (prefs.isValid());

    // The conversion reads the scheme in its expression form; it is kept that way.
    const auto expression = namingSchemeToExpression (prefs.getProperty ("filenameScheme", "FE88_<Filename:1>").toString());
    prefs.setProperty ("filenameScheme", expression, nullptr);

    juce::File destination (prefs.getProperty ("xferPath").toString());
    // A path that is set but no longer leads to a folder is treated like an empty one. Cancelling
    // the choice returns before the processor has been touched.
    if (prefs.getProperty ("xferPath").toString().isEmpty() || ! destination.isDirectory())
    {
        QLChooserRequest request;
        request.title = "Invalid Transfer Path.  Please choose your new transfer path and then try again.";
        request.mode = QLChooserRequest::Mode::openFolders;
        destination = QLChooserPresenter::chooseOne (request);
        if (destination == juce::File())
            return {};
        prefs.setProperty ("xferPath", destination.getFullPathName(), nullptr);
    }

    const bool thirtyTwo = application->v5Prefs.getProperty ("recThirtyTwoBit", false);
    prefs.setProperty ("bitDepth", thirtyTwo ? 32 : 24, nullptr);

    // From here until it goes, the conversion counts as running: the wrapper leaves the sampler
    // to this thread.
    auto conversion = std::make_unique<QLFileConversion> (true, prefs);

    auto& processor = target.getProcessor();
    // Kept for the restore after the loop. If either value is 0, the processor had no valid setup
    // and is left released.
    const double previousRate = processor.getSampleRate();
    const int previousBlock = processor.getBlockSize();
    // At least 1, since the rate is later used as a divisor.
    const int rate = juce::jmax (1, (int) prefs.getProperty ("sampleRate", 48000));
    processor.releaseResources();
    processor.setPlayConfigDetails (2, 2, rate, blockSize);
    processor.prepareToPlay (rate, blockSize);
    target.setOfflineRender (true);

    // The tail is counted in samples: 2 s at 48000 Hz gives 96000, which lasts for 188 blocks of
    // 512 that are still audible after the voices have ended.
    const juce::int64 tailBudget = (juce::int64) rate * (int) prefs.getProperty ("tail", 2);
    const double longest = target.getLongestSoundSeconds();
    // A longest sound of 3.5 s is held for 3.5 s, one of 90 s for 60 s, and an unknown length (0)
    // also for 60 s.
    const double holdSeconds = longest > 0.0 ? juce::jmin (longest, longestHoldSeconds) : longestHoldSeconds;
    const auto holdLimit = (juce::int64) std::ceil (holdSeconds * rate);
    // Hold, tail and two spare seconds: 3.5 s with a 2 s tail at 48000 Hz gives 168000 + 96000 +
    // 96000 = 360000 samples, or 7.5 s. The loop stops with the first whole block that reaches
    // this.
    const auto totalLimit = holdLimit + tailBudget + 2 * (juce::int64) rate;

    LinkedMemoryWriter writer;
    RenderLoop loop { processor, target, writer };
    const auto noteOn = juce::MidiMessage::noteOn (1, note, 0.9f);
    const auto noteOff = juce::MidiMessage::noteOff (1, note, 0.8f);
    loop.midi.addEvent (noteOn, 0);

    juce::int64 budget = tailBudget;
    bool released = false;
    for (;;)
    {
        float peak = 0.0f;
        const bool silent = loop.block (peak);
        if (silent)
        {
            // No voice sounds any more, but effects may still ring. A block below the silence
            // threshold ends the render at once, while an audible one uses up part of the tail.
            // The budget is not refilled if a voice starts again.
            if (peak < silence)
                budget = 0;
            else
                budget -= blockSize;
            if (budget <= 0)
                break;
        }
        else if (! released && loop.rendered >= holdLimit)
        {
            // Voices that do not end while the note is held: let the note go.
            juce::Logger::writeToLog ("Render note held for " + juce::String (holdSeconds, 1) + " s, releasing it");
            // Queued for the next block, because this block has already been processed and its
            // events cleared.
            loop.midi.addEvent (noteOff, 0);
            released = true;
        }
        // Tested whether or not voices sound, so a patch that goes on after the note-off still
        // ends here.
        if (loop.rendered >= totalLimit)
        {
            juce::Logger::writeToLog ("Render capped at " + juce::String ((double) loop.rendered / rate, 1) + " s");
            break;
        }
    }

    // The voices ended by themselves, yet the note-on still needs its note-off. This extra block
    // does not go to the writer, so it is not part of the recording.
    if (! released)
    {
        loop.buffer.clear();
        juce::MidiBuffer off;
        off.addEvent (noteOff, 0);
        processor.processBlock (loop.buffer, off);
    }

    processor.releaseResources();
    target.setOfflineRender (false);
    if (previousRate > 0.0 && previousBlock > 0)
    {
        processor.setPlayConfigDetails (2, 2, previousRate, previousBlock);
        processor.prepareToPlay (previousRate, previousBlock);
    }

    auto audio = writer.getJoinedBuffer();
    if (audio == nullptr)
        return {};

    // A new dictionary, so that the caller's stays unchanged. The values set below replace copied
    // ones that describe the source sound and not the rendered audio.
    auto metadata = boost::make_shared<QLCFDictionary>();
    if (sourceMetadata != nullptr)
        metadata->addEntriesFrom (*sourceMetadata);
    metadata->setInt (audio->getNumChannels(), "Channels");
    metadata->setInt (rate, "SampleRate");
    metadata->setInt (audio->getNumSamples(), "TotalFrames");
    for (const char* key : { "InPoint", "OutPoint", "Pitch", "_monitormatrix", "_UMID" })
        metadata->removeValue (key);

    // Stays empty if setup fails, the conversion throws a text or no file was transferred; callers
    // recognise failure by this.
    juce::String written;
    try
    {
        const auto failure = conversion->setupSound ("samplebuffer", metadata, destination.getFullPathName(), 0);
        if (failure.isNotEmpty())
        {
            juce::Logger::writeToLog ("Render not written: " + failure);
            return {};
        }
        // The audio comes from memory, so the sound set up above gets its samples and their rate
        // here, before the run.
        conversion->setSourceBuffer (audio, rate);
        if (conversion->runAndWait (nullptr) > 0 && ! conversion->getTransferredFiles().isEmpty())
            written = conversion->getTransferredFiles()[0];
    }
    catch (const juce::String& text)
    {
        juce::Logger::writeToLog ("Render not written: " + text);
    }
    return written;
}
