/*
 * Checks the offline render of one sampler note into a sound file. The first half drives
 * QLSamplerRender::render() with a fake instrument whose length and tail are known to the sample,
 * so the file's length can be checked exactly; the second half goes through the real processor,
 * which calls the render installed in it. Transfer folder, name scheme, rate, tail and file type
 * come from the application's preferences, so the fixtures set those first. A render returns the
 * written file's path, or an empty string when there is none. It works at 48000 Hz in blocks of
 * 512 samples here and must give the sampler back at its former rate and block size.
 */
#include "../../SamplerTestSupport.h"
#include "../../engine/processor/SamplerProcessorTestSupport.h"

#include "app/preferences/QLApplication.h"
#include "foundation/audio/QLPlainAudioProcessor.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/choosers/QLChooserPresenter.h"
#include "transfer/conversion/QLFileConversion.h"
#include "sampler/engine/parameters/QLSamplerValueMappings.h"
#include "sampler/engine/sound/QLSamplerSound.h"
#include "sampler/presets/render/QLSamplerRender.h"
#include "scanning/gateway/QLAudioScanner.h"

#include <boost/make_shared.hpp>

namespace
{
/** A one-voice instrument: a note-on starts `length` samples at 0.5, then a tail that halves
    every `halving` samples; with `endless` the voice never ends while the note is held. */
class FakeSampler : public QLPlainAudioProcessor, public QLOfflineRenderTarget
{
public:
    const juce::String getName() const override  { return "fake"; }
    // Remembers the latest rate and block size, which shows after a render whether the former ones
    // were put back.
    void prepareToPlay (double rate, int block) override  { preparedRate = rate; preparedBlock = block; }
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        // The whole block's messages are handled before any sample is made. A note therefore
        // starts at the block's first sample whatever its position, which is just recorded.
        for (const auto m : midi)
        {
            received.push_back ({ m.getMessage(), m.samplePosition });
            if (m.getMessage().isNoteOn())
                position = 0, held = true;
            if (m.getMessage().isNoteOff())
                held = false;
        }
        for (int i = 0; i < buffer.getNumSamples(); ++i, ++position)
        {
            float v = 0.0f;
            // Full level during the sound, or while an endless note is held. After that the level
            // halves once per `halving` samples: with length 4096 and halving 48000 it is 0.5 at
            // sample 4096 and 0.25 at sample 52096. With halving 0 there is no tail.
            if (position >= 0 && (position < length || (endless && held)))
                v = 0.5f;
            else if (position >= length && halving > 0)
                v = 0.5f * std::pow (0.5f, (float) (position - length) / (float) halving);
            // Overwrites both channels, so the buffer needs at least two.
            buffer.setSample (0, i, v);
            buffer.setSample (1, i, v);
        }
    }

    juce::AudioProcessor& getProcessor() override  { return *this; }
    // offlineSeen stays set once offline mode was on. Without it a test could not tell a render
    // that switched the mode on and off from one that left it alone.
    void setOfflineRender (bool on) override  { offline = on; offlineSeen = offlineSeen || on; }
    // Tells whether the voice has ended, not whether the output is quiet: it is true during the
    // halving tail too. The render must also look at the level to find the end of such a tail.
    bool allSlotsSilent() override  { return position >= length && ! (endless && held); }
    // Limits how long the render holds a note that does not end by itself.
    double getLongestSoundSeconds() override  { return 0.5; }

    // The default length is exactly 8 blocks of 512, so a one-shot ends on a block boundary.
    juce::int64 position = -1, length = 4096, halving = 0;
    bool endless = false, held = false, offline = false, offlineSeen = false;
    double preparedRate = 0.0;
    int preparedBlock = 0;
    std::vector<std::pair<juce::MidiMessage, int>> received;
};

struct RenderFixture : ::testing::Test
{
    qltest::TempFolder support, transfers;
    QLApplication::Ptr app;
    QLRecordingChooserPresenter chooser;
    // Declared after the chooser it installs, so it is destroyed before it.
    QLScopedChooserPresenter installed { chooser };
    FakeSampler sampler;
    boost::shared_ptr<QLCFDictionary> source = boost::make_shared<QLCFDictionary>();

    RenderFixture()
    {
        // As with any use of the application here, the folder override comes before the first
        // getInstance().
        QLApplication::setSupportFolderOverride (support.get());
        app = QLApplication::getInstance();
        auto& prefs = app->ferritePrefs;
        prefs.setProperty ("xferPath", transfers.get().getFullPathName(), nullptr);
        prefs.setProperty ("filenameScheme", "FE88_<Filename:1>", nullptr);
        prefs.setProperty ("sampleRate", 48000, nullptr);
        prefs.setProperty ("tail", 2, nullptr);
        prefs.setProperty ("fileType", "wav", nullptr);
        // This preference decides the bit depth: off gives 24 bits, on gives 32. The render stores
        // the depth it used in "bitDepth".
        app->v5Prefs.setProperty ("recThirtyTwoBit", false, nullptr);
        source->setString ("Kick.wav", "Filename");
        source->setString ("a kick", "Description");
        // These values, and the two underscore keys below, belong to the source file. They are set
        // so that a test can see them left out of the rendered file.
        for (const char* key : { "InPoint", "OutPoint", "Pitch" })
            source->setFloat (0.5f, key);
        source->setString ("matrix", "_monitormatrix");
        source->setString ("umid", "_UMID");
        // Differs from the render's 48000 Hz and 512 samples on purpose of the checks: equal
        // values could not show that the old setup was restored.
        sampler.setPlayConfigDetails (2, 2, 44100.0, 256);
        sampler.prepareToPlay (44100.0, 256);
    }
    ~RenderFixture() override
    {
        app = nullptr;
        QLApplication::setSupportFolderOverride ({});
    }

    static std::unique_ptr<juce::AudioFormatReader> open (const juce::File& file)
    {
        juce::WavAudioFormat wav;
        // release() hands the stream over: the reader owns it afterwards, and the true argument
        // deletes it when no reader can be made.
        return std::unique_ptr<juce::AudioFormatReader> (wav.createReaderFor (file.createInputStream().release(), true));
    }
};

TEST_F (RenderFixture, AOneShotRendersUntilTheFirstSilentBlockAndIsWrittenWithItsMetadata)
{
    qltest::LogCapture log;
    const auto path = QLSamplerRender::render (sampler, 64, source);
    ASSERT_TRUE (path.isNotEmpty()) << log.lines().joinIntoString ("\n");
    const juce::File written (path);
    EXPECT_EQ (written.getParentDirectory(), transfers.get());
    EXPECT_TRUE (written.getFileName().startsWith ("FE88_Kick"));

    auto reader = open (written);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    EXPECT_EQ (reader->numChannels, 2u);
    // In blocks this is 8 of sound and 1 of silence, 9 * 512 = 4608 samples.
    EXPECT_EQ (reader->lengthInSamples, 4096 + 512);   // the sound, then one silent block
    EXPECT_EQ ((int) app->ferritePrefs["bitDepth"], 24);
    // The render also rewrites the stored scheme: the form with angle brackets set by the fixture
    // comes back in the quoted form with bars.
    EXPECT_EQ (app->ferritePrefs["filenameScheme"].toString(), "'FE88_'|Filename:1|");

    // Note-on then note-off on channel 1 at sample 0, velocities 114 and 102.
    ASSERT_EQ (sampler.received.size(), 2u);
    const auto& on = sampler.received[0].first;
    EXPECT_TRUE (on.isNoteOn());
    EXPECT_EQ (on.getChannel(), 1);
    EXPECT_EQ (on.getNoteNumber(), 64);
    EXPECT_EQ (on.getVelocity(), 114);
    EXPECT_EQ (sampler.received[0].second, 0);
    EXPECT_TRUE (sampler.received[1].first.isNoteOff());
    EXPECT_EQ (sampler.received[1].first.getVelocity(), 102);
    // Positions count from the start of the block a message came in, so the 0 does not say that
    // both messages shared one block.
    EXPECT_EQ (sampler.received[1].second, 0);

    // The sampler ends as it was.
    EXPECT_TRUE (sampler.offlineSeen);
    EXPECT_FALSE (sampler.offline);
    EXPECT_EQ (sampler.preparedRate, 44100.0);
    EXPECT_EQ (sampler.preparedBlock, 256);
}

TEST_F (RenderFixture, ALongTailAddsAtMostTheTailBudgetInWholeBlocks)
{
    // The level needs a whole second to halve, so the tail cannot fall silent within the budget of
    // one second set below.
    sampler.halving = 48000;   // far above the threshold for many seconds
    app->ferritePrefs.setProperty ("tail", 1, nullptr);
    const auto path = QLSamplerRender::render (sampler, 60, source);
    auto reader = open (juce::File (path));
    ASSERT_NE (reader, nullptr);
    // The block in which the voice ends counts into the tail: at most 48000 more samples in
    // whole blocks (rounded up), here 93 blocks after the voice's last.
    const auto tail = reader->lengthInSamples - 4096;
    // 48000 samples are 93.75 blocks, rounded up to 94, or 48128 samples. One of the 94 is the
    // block in which the voice ends, which leaves 93 after it, or 47616 samples.
    EXPECT_LE (tail, (48000 + 511) / 512 * 512);
    EXPECT_EQ (tail, 93 * 512);
}

TEST_F (RenderFixture, TheMetadataKeepsTheSourceButNotItsSpanAndDescribesTheRender)
{
    app->v5Prefs.setProperty ("recThirtyTwoBit", true, nullptr);
    const auto path = QLSamplerRender::render (sampler, 60, source);
    auto reader = open (juce::File (path));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->bitsPerSample, 32u);
    EXPECT_EQ ((int) app->ferritePrefs["bitDepth"], 32);

    // Read back from the written file, so this covers the embedding as well as the building of the
    // metadata.
    auto scanned = QLAudioScanner (juce::File (path)).getMetadata();
    ASSERT_NE (scanned, nullptr);
    EXPECT_EQ (scanned->getString ("Description"), "a kick");
    EXPECT_EQ (scanned->getInt ("Channels", 0), 2);
    EXPECT_EQ (scanned->getInt ("SampleRate", 0), 48000);
    EXPECT_EQ (scanned->getInt ("TotalFrames", 0), 4096 + 512);
    // A value type of 0 stands for a key without a value.
    for (const char* key : { "InPoint", "OutPoint", "Pitch", "_monitormatrix", "_UMID" })
        EXPECT_EQ (scanned->getValueType (key), 0) << key;
}

TEST_F (RenderFixture, AMissingTransferFolderIsChosenOrTheRenderIsCancelled)
{
    // The folder is not created, so the preference points at a path that does not exist.
    const auto gone = transfers.child ("gone");
    app->ferritePrefs.setProperty ("xferPath", gone.getFullPathName(), nullptr);

    // No answer has been given to the chooser yet, which counts as a cancel and gives an empty
    // path.
    EXPECT_EQ (QLSamplerRender::render (sampler, 60, source), "");   // cancelled
    ASSERT_EQ (chooser.count(), 1);
    EXPECT_EQ (chooser.requests()[0].title, "Invalid Transfer Path.  Please choose your new transfer path and then try again.");
    EXPECT_EQ (chooser.requests()[0].mode, QLChooserRequest::Mode::openFolders);
    // The folder question is settled before the sampler gets any message, so a cancelled render
    // leaves no trace in it.
    EXPECT_TRUE (sampler.received.empty());
    EXPECT_EQ (transfers.get().getNumberOfChildFiles (juce::File::findFiles), 0);

    const auto chosen = transfers.child ("chosen");
    chosen.createDirectory();
    chooser.setAnswer ({ chosen });
    const auto path = QLSamplerRender::render (sampler, 60, source);
    EXPECT_EQ (juce::File (path).getParentDirectory(), chosen);
    // The chosen folder replaces the bad path in the preferences, so the next render does not have
    // to ask.
    EXPECT_EQ (app->ferritePrefs["xferPath"].toString(), chosen.getFullPathName());
}

TEST_F (RenderFixture, ANoteThatNeverEndsIsReleasedAfterTheLongestSoundAndTheRenderEnds)
{
    // The fake's voice now ends on a note-off alone, so waiting for it to finish by itself would
    // go on without end.
    sampler.endless = true;
    qltest::LogCapture log;
    const auto path = QLSamplerRender::render (sampler, 60, source);
    EXPECT_TRUE (log.contains ("Render note held for 0.5 s"));
    auto reader = open (juce::File (path));
    ASSERT_NE (reader, nullptr);
    // Held for 0.5 s (rounded up to blocks), released, then one silent block.
    EXPECT_EQ (reader->lengthInSamples, (24000 + 511) / 512 * 512 + 512);
    ASSERT_GE (sampler.received.size(), 2u);
    EXPECT_TRUE (sampler.received[1].first.isNoteOff());
}

//==============================================================================
/** The sampler's own processor with one sound in slot 0, rendered through its render entry
    (the presets' render installed as at start-up). */
struct ProcessorRenderFixture : ::testing::Test, qlsamplerprocessortest::SamplerFixture
{
    qltest::TempFolder transfers;
    QLRecordingChooserPresenter chooser;
    QLScopedChooserPresenter installed { chooser };
    boost::shared_ptr<QLCFDictionary> metadata = boost::make_shared<QLCFDictionary>();
    // At 512 samples a block this is 9.375 blocks, so unlike the fake's sound it ends inside a
    // block.
    static constexpr int soundFrames = 4800;   // 0.1 s at 48 kHz

    ProcessorRenderFixture()
    {
        // The renderer is shared by all processors rather than held by this one, so the destructor
        // takes it out again; otherwise it would stay in place for later tests.
        QLSamplerRender::install();
        auto& prefs = app->ferritePrefs;
        prefs.setProperty ("xferPath", transfers.get().getFullPathName(), nullptr);
        prefs.setProperty ("filenameScheme", "FE88_<Filename:1>", nullptr);
        prefs.setProperty ("sampleRate", 48000, nullptr);
        prefs.setProperty ("tail", 2, nullptr);
        prefs.setProperty ("fileType", "wav", nullptr);
        app->v5Prefs.setProperty ("recThirtyTwoBit", false, nullptr);
        metadata->setString ("Door.wav", "Filename");
        metadata->setFloat (0.25f, "InPoint");

        // Again a setup unlike the render's, so that the restored rate and block size can be told
        // from those of the render.
        processor->setPlayConfigDetails (2, 2, 44100.0, 256);
        processor->prepareToPlay (44100.0, 256);
        auto audio = std::make_shared<juce::AudioBuffer<float>> (2, soundFrames);
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (audio->getWritePointer (c), 0.25f, soundFrames);
        // The sound has the render's own rate of 48000 Hz, so its 4800 frames stay comparable with
        // frames in the file.
        processor->getSlot (0)->addSound (std::make_shared<playerAttributes> (makeRequest()), audio, 48000, {}, -1, 1, true);
        block();   // the sound's control reset crosses the queue
    }

    ~ProcessorRenderFixture() override  { QLSamplerAudioProcessor::setRenderer (nullptr); }

    void block()
    {
        juce::AudioBuffer<float> buffer (2, 256);
        buffer.clear();
        juce::MidiBuffer midi;
        processor->processBlock (buffer, midi);
    }

    /** The rendered file's frames (-1 when it cannot be read), the peak of its first 2048 and
        of its last two blocks. */
    static juce::int64 framesOf (const juce::String& path, float& peak, float* lastPeak = nullptr, float* beforeLastPeak = nullptr)
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (juce::File (path).createInputStream().release(), true));
        if (reader == nullptr)
            return -1;
        const auto frames = (int) reader->lengthInSamples;
        juce::AudioBuffer<float> audio (2, frames);
        reader->read (&audio, 0, frames, 0, true, true);
        // The limit keeps the range inside a file shorter than 2048 frames.
        peak = audio.getMagnitude (0, juce::jmin (2048, frames));
        // The two last peaks go together: a caller that passes lastPeak must pass beforeLastPeak
        // too. For a file under 1024 frames both keep the values the caller gave them.
        if (lastPeak != nullptr && frames >= 1024)
        {
            *lastPeak = audio.getMagnitude (frames - 512, 512);
            *beforeLastPeak = audio.getMagnitude (frames - 1024, 512);
        }
        return frames;
    }
};

TEST_F (ProcessorRenderFixture, TheProcessorsRenderPlaysItsSlotsOfflineAndLeavesItAsItWas)
{
    // The running conversions are counted for the whole program, so the test compares with the
    // count before the render and not with zero.
    const int conversionsBefore = QLFileConversion::getNumRunning();
    const auto path = processor->render (64, metadata.get());
    ASSERT_TRUE (path.isNotEmpty());
    EXPECT_EQ (juce::File (path).getParentDirectory(), transfers.get());

    // The one-shot sound, then the first silent block once its voice has ended: whole blocks,
    // far short of the two-second tail.
    float peak = 0.0f, last = 1.0f, beforeLast = 0.0f;
    const auto frames = framesOf (path, peak, &last, &beforeLast);
    EXPECT_GT (peak, 0.1f);
    EXPECT_EQ (frames % 512, 0);
    // The bound is 4800 + 1024 = 5824. The sound fills 9.375 blocks and so takes 10, and the
    // silent block makes 11, or 5632 frames.
    EXPECT_LE (frames, soundFrames + 2 * 512);
    EXPECT_LT (last, QLSamplerRender::silence);
    EXPECT_GT (beforeLast, 0.01f) << "the block before the last still sounded";

    auto written = QLAudioScanner (juce::File (path)).getMetadata();
    ASSERT_NE (written, nullptr);
    EXPECT_EQ (written->getInt ("TotalFrames", 0), frames);
    EXPECT_EQ (written->getValueType ("InPoint"), 0);

    // Back at its rate and block size, out of offline mode, no conversion left counted; the
    // caller's dictionary is its own still.
    EXPECT_FALSE (processor->offlineRender);
    EXPECT_EQ (processor->getSampleRate(), 44100.0);
    EXPECT_EQ (processor->getBlockSize(), 256);
    EXPECT_EQ (QLFileConversion::getNumRunning(), conversionsBefore);
    // The render changes names and drops keys for its file, so it has to work on a copy of the
    // dictionary it is handed.
    EXPECT_EQ (metadata->getString ("Filename"), "Door.wav");
    EXPECT_TRUE (processor->allSlotsSilent());
}

TEST_F (ProcessorRenderFixture, ALoopingSoundIsReleasedAfterItsLengthAndTheRenderEnds)
{
    // A forward loop on the slot's sound: its voice never ends while the note is held.
    processor->getSlot (0)->getHolder().effectTree.setProperty ("layer_looptype", samplerParameterToNormalised ("layer_looptype", 1.0f), nullptr);
    // The tree holds normalised values, so loop type 1 had to be converted before it was set.
    // These two checks make sure that it arrived; otherwise the test would just render a one-shot.
    ASSERT_TRUE (processor->anySlotLooping());
    ASSERT_EQ (processor->getSlot (0)->getSamplerSound (0)->getLoopType(), 1);
    qltest::LogCapture log;
    const auto path = processor->render (60, metadata.get());
    // The 0.1 s is the sound's own length, 4800 frames at 48000 Hz, used as the limit for holding
    // the note.
    EXPECT_TRUE (log.contains ("Render note held for 0.1 s")) << log.lines().joinIntoString ("\n");
    float peak = 0.0f;
    const auto frames = framesOf (path, peak);
    // Held for the sound's length, released, then until silence, at most to the cap: the hold,
    // the tail budget and two seconds more, in whole blocks. (This looped voice falls silent
    // after its first pass but stays active after its release, so the cap ends it.)
    const juce::int64 cap = (soundFrames + 2 * 48000 + 2 * 48000 + 511) / 512 * 512;
    EXPECT_GT (peak, 0.1f);
    EXPECT_GE (frames, soundFrames);
    // One block more than the cap is allowed.
    EXPECT_LE (frames, cap + 512);
    // Beyond 4800 + 96000 + 1024 = 101824 frames neither the hold nor the tail budget explains the
    // length, so the cap must have ended the render and said so in the log.
    if (frames > soundFrames + 2 * 48000 + 1024)
        EXPECT_TRUE (log.contains ("Render capped at"));
    EXPECT_TRUE (processor->allSlotsSilent());
}

TEST_F (ProcessorRenderFixture, WithoutAnInstalledRenderNothingIsRendered)
{
    // Undoes the fixture's install, so the processor has nothing to hand the note to. It must
    // return an empty path and create no file.
    QLSamplerAudioProcessor::setRenderer (nullptr);
    qltest::LogCapture log;
    EXPECT_EQ (processor->render (60, metadata.get()), "");
    EXPECT_EQ (transfers.get().getNumberOfChildFiles (juce::File::findFiles), 0);
}
}
