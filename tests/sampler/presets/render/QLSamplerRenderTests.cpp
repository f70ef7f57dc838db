#include "../../SamplerTestSupport.h"

#include "app/services/QLApplication.h"
#include "foundation/audio/QLPlainAudioProcessor.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/choosers/QLChooserPresenter.h"
#include "sampler/presets/render/QLSamplerRender.h"
#include "scanning/services/QLAudioScanner.h"

#include <boost/make_shared.hpp>

namespace
{
/** A one-voice instrument: a note-on starts `length` samples at 0.5, then a tail that halves
    every `halving` samples; with `endless` the voice never ends while the note is held. */
class FakeSampler : public QLPlainAudioProcessor, public QLOfflineRenderTarget
{
public:
    const juce::String getName() const override  { return "fake"; }
    void prepareToPlay (double rate, int block) override  { preparedRate = rate; preparedBlock = block; }
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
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
            if (position >= 0 && (position < length || (endless && held)))
                v = 0.5f;
            else if (position >= length && halving > 0)
                v = 0.5f * std::pow (0.5f, (float) (position - length) / (float) halving);
            buffer.setSample (0, i, v);
            buffer.setSample (1, i, v);
        }
    }

    juce::AudioProcessor& getProcessor() override  { return *this; }
    void setOfflineRender (bool on) override  { offline = on; offlineSeen = offlineSeen || on; }
    bool allSlotsSilent() override  { return position >= length && ! (endless && held); }
    double getLongestSoundSeconds() override  { return 0.5; }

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
    QLScopedChooserPresenter installed { chooser };
    FakeSampler sampler;
    boost::shared_ptr<QLCFDictionary> source = boost::make_shared<QLCFDictionary>();

    RenderFixture()
    {
        QLApplication::setSupportFolderOverride (support.get());
        app = QLApplication::getInstance();
        auto& prefs = app->ferritePrefs;
        prefs.setProperty ("xferPath", transfers.get().getFullPathName(), nullptr);
        prefs.setProperty ("filenameScheme", "FE88_<Filename:1>", nullptr);
        prefs.setProperty ("sampleRate", 48000, nullptr);
        prefs.setProperty ("tail", 2, nullptr);
        prefs.setProperty ("fileType", "wav", nullptr);
        app->v5Prefs.setProperty ("recThirtyTwoBit", false, nullptr);
        source->setString ("Kick.wav", "Filename");
        source->setString ("a kick", "Description");
        for (const char* key : { "InPoint", "OutPoint", "Pitch" })
            source->setFloat (0.5f, key);
        source->setString ("matrix", "_monitormatrix");
        source->setString ("umid", "_UMID");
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
    EXPECT_EQ (reader->lengthInSamples, 4096 + 512);   // the sound, then one silent block
    EXPECT_EQ ((int) app->ferritePrefs["bitDepth"], 24);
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
    EXPECT_EQ (sampler.received[1].second, 0);

    // The sampler ends as it was.
    EXPECT_TRUE (sampler.offlineSeen);
    EXPECT_FALSE (sampler.offline);
    EXPECT_EQ (sampler.preparedRate, 44100.0);
    EXPECT_EQ (sampler.preparedBlock, 256);
}

TEST_F (RenderFixture, ALongTailAddsAtMostTheTailBudgetInWholeBlocks)
{
    sampler.halving = 48000;   // far above the threshold for many seconds
    app->ferritePrefs.setProperty ("tail", 1, nullptr);
    const auto path = QLSamplerRender::render (sampler, 60, source);
    auto reader = open (juce::File (path));
    ASSERT_NE (reader, nullptr);
    // The block in which the voice ends counts into the tail: at most 48000 more samples in
    // whole blocks (rounded up), here 93 blocks after the voice's last.
    const auto tail = reader->lengthInSamples - 4096;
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

    auto scanned = QLAudioScanner (juce::File (path)).getMetadata();
    ASSERT_NE (scanned, nullptr);
    EXPECT_EQ (scanned->getString ("Description"), "a kick");
    EXPECT_EQ (scanned->getInt ("Channels", 0), 2);
    EXPECT_EQ (scanned->getInt ("SampleRate", 0), 48000);
    EXPECT_EQ (scanned->getInt ("TotalFrames", 0), 4096 + 512);
    for (const char* key : { "InPoint", "OutPoint", "Pitch", "_monitormatrix", "_UMID" })
        EXPECT_EQ (scanned->getValueType (key), 0) << key;
}

TEST_F (RenderFixture, AMissingTransferFolderIsChosenOrTheRenderIsCancelled)
{
    const auto gone = transfers.child ("gone");
    app->ferritePrefs.setProperty ("xferPath", gone.getFullPathName(), nullptr);

    EXPECT_EQ (QLSamplerRender::render (sampler, 60, source), "");   // cancelled
    ASSERT_EQ (chooser.count(), 1);
    EXPECT_EQ (chooser.requests()[0].title, "Invalid Transfer Path.  Please choose your new transfer path and then try again.");
    EXPECT_EQ (chooser.requests()[0].mode, QLChooserRequest::Mode::openFolders);
    EXPECT_TRUE (sampler.received.empty());
    EXPECT_EQ (transfers.get().getNumberOfChildFiles (juce::File::findFiles), 0);

    const auto chosen = transfers.child ("chosen");
    chosen.createDirectory();
    chooser.setAnswer ({ chosen });
    const auto path = QLSamplerRender::render (sampler, 60, source);
    EXPECT_EQ (juce::File (path).getParentDirectory(), chosen);
    EXPECT_EQ (app->ferritePrefs["xferPath"].toString(), chosen.getFullPathName());
}

TEST_F (RenderFixture, ANoteThatNeverEndsIsReleasedAfterTheLongestSoundAndTheRenderEnds)
{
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
}
