/*
 * Runs the way from a sound file to a moving play head in one piece: a WAV is written, its
 * overview is built and handed to the area channel by channel, and then a player plays the file
 * while a timer passes its position to the area. Images taken before and after the build show
 * whether the waveform was drawn. The build and the playback finish in their own time, so the test
 * waits for their results instead of expecting them at once.
 */
#include "QLTestSupport.h"

#include "app/preferences/QLApplication.h"
#include "audition/player/QLAudioPlayer.h"
#include "foundation/values/QLCFDictionary.h"
#include "waveform/area/QLOverviewArea.h"
#include "waveform/container/QLOverviewContainer.h"
#include "waveform/container/QLPlaybackScrubControl.h"
#include "waveform/overlay/QLOverviewOverlay.h"
#include "waveform/reader/QLWaveformThread.h"

#include <boost/make_shared.hpp>

#include <cmath>

namespace
{
/** Feeds the area the player's position every 50 ms, as the controller's playback timer does. */
struct AreaPlaybackTimer : juce::Timer
{
    // The timer runs from construction to destruction and keeps plain references, so it must be
    // declared after both the area and the player and go before them.
    AreaPlaybackTimer (QLOverviewArea& a, QLAudioPlayer& p) : area (a), player (p)  { startTimer (50); }
    ~AreaPlaybackTimer() override  { stopTimer(); }
    void timerCallback() override  { area.setPlayPosition (player.currentPlayPosition()); }

    QLOverviewArea& area;
    QLAudioPlayer& player;
};

// Counts exact matches, so pixels blended with the background at the edges of the wave are left
// out.
int areaPlaybackWavePixels (const juce::Image& image, juce::Colour colour)
{
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y) == colour)
                ++count;
    return count;
}
}

TEST (QLOverviewAreaPlayback, ABuiltOverviewShowsAndThePlayHeadMovesWhilePlayingOnTheNullDevice)
{
    qltest::TempFolder folder;
    // The override is set before the application is fetched, so that the preference written below
    // belongs to the temporary folder.
    QLApplication::setSupportFolderOverride (folder.get());
    auto application = QLApplication::getInstance();
    application->setPreference ("testOutputDevice", "Null");

    // Four seconds of a swelling stereo tone.
    const auto file = folder.child ("tone.wav");
    {
        // A fast sine under a slow envelope: the envelope rises and falls about once in 10500
        // samples, roughly 0.22 s, and the peak of 0.8 stays below full scale.
        juce::AudioBuffer<float> buffer (2, 4 * 48000);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (c, i, (float) (0.8 * std::sin (i * 0.05) * std::abs (std::sin (i * 0.0003))));
        juce::WavAudioFormat wav;
        // The writer takes over the stream. Both close at the end of this block, which completes
        // the WAV header before the file is read.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 2, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    }

    const juce::Colour wave (0xff30d050);
    juce::ValueTree prefs ("ovPrefs"), colours ("colours");
    colours.setProperty ("waveColor", wave.toString(), nullptr);
    {
        QLOverviewArea area (prefs, {}, colours);
        area.createChildren (false);
        area.createMiniTools();
        area.setSize (800, 200);
        area.setArtworkVisible (false);
        area.setBackgroundColour (juce::Colours::black);

        const auto before = area.createComponentSnapshot (area.getLocalBounds(), true, 1.0f);
        EXPECT_EQ (areaPlaybackWavePixels (before, wave), 0);

        playerAttributes sound;
        sound.sourceType = 6;
        sound.sourceFile = file;
        sound.sourcePath = file.getFullPathName();
        sound.metadata = boost::make_shared<QLCFDictionary>();
        // These fields stand for what a scan would supply and must agree with the file written
        // above: 4 s at 48000 Hz are 192000 frames.
        sound.metadata->setDouble (4.0 * 48000.0, "TotalFrames");
        sound.metadata->setDouble (48000.0, "SampleRate");
        sound.metadata->setString ("L/R", "ChannelLayout");

        area.clearChannels();
        area.setFileRecord (sound);

        QLWaveformThread builder;
        bool built = false;
        // Set before startBuild, so that the end of the build cannot be missed. The index of a
        // block is its channel number.
        builder.buildFinished = [&] (const QLWaveformThread::Blocks& blocks, const juce::String&)
        {
            for (int c = 0; c < blocks.size(); ++c)
                area.setChannelOverview (blocks[c], c);
            built = true;
        };
        ASSERT_TRUE (builder.startBuild (file.getFullPathName(), file.getFullPathName()));
        ASSERT_TRUE (qltest::waitUntil ([&] { return built; }));
        EXPECT_EQ (area.getChannelCount(), 2);

        const auto after = area.createComponentSnapshot (area.getLocalBounds(), true, 1.0f);
        EXPECT_GT (areaPlaybackWavePixels (after, wave), 1000);
        // "Zoom In" narrows the view.
        const float whole = area.getZoom();
        area.zoomIn();
        EXPECT_LT (area.getZoom(), whole);
        EXPECT_GT (area.getContainer()->getWidth(), area.getOverlay()->getWidth());

        auto player = std::make_unique<QLAudioPlayer>();
        player->loadSource (file.getFullPathName());
        player->setMetadata (sound.metadata);
        AreaPlaybackTimer timer (area, *player);
        player->play();

        auto* head = area.getContainer()->getPlayHead();
        ASSERT_TRUE (qltest::waitUntil ([&] { return head->getX() > 0; }));
        const int first = head->getX();
        // A second wait from the position just seen proves that the head keeps moving and did not
        // merely jump once from 0.
        ASSERT_TRUE (qltest::waitUntil ([&] { return head->getX() > first; }));
        if (const char* out = std::getenv ("QL_AREA_PLAYBACK_SNAPSHOT"))
        {
            juce::File target (out);
            // A FileOutputStream appends to an existing file, so an earlier picture has to go
            // first.
            target.deleteFile();
            juce::FileOutputStream stream (target);
            juce::PNGImageFormat().writeImageToStream (area.createComponentSnapshot (area.getLocalBounds(), true, 1.0f), stream);
        }

        // Playback ends while the area and the timer still exist; after that they are destroyed in
        // reverse order of declaration.
        player->stop (false);
    }

    application = nullptr;
    QLApplication::setSupportFolderOverride ({});
}
