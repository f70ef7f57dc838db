/*
 * Drives QLAudioPlayer from loading to output: split sets, limits, looping, fades, plug-in tails,
 * solo routing, rack state and recording. PlayerFixture supplies a support folder, generated tones
 * and captured alerts. Tests on "Null Manual" call pull() to move audio through the chain on their
 * own thread, which makes frame counts exact, while those on "Null" let the device ask for blocks
 * and poll for the outcome. Decoding runs ahead on another thread, so a test that depends on the
 * ring being filled has to wait for it.
 */
#include "AuditionTestSupport.h"

#include "audition/chain/FadeAudioSource.h"
#include "audition/chain/SampleRateProcessor.h"
#include "audition/decoders/QLAudioProcessorImpl.h"
#include "audition/decoders/QTAudioProcessor.h"
#include "audition/decoders/QTManager.h"
#include "audition/output/AbstractAudioPlayerDelegate.h"
#include "audition/output/QLAudioSourceProcessor.h"
#include "audition/player/QLAudioPlayer.h"
#include "foundation/audio/QLPlainPlugInInstance.h"
#include "foundation/notifications/QLNotificationCenter.h"
#include "foundation/values/QLCFArray.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "rack/hosting/QLVSTSource.h"

#include <boost/make_shared.hpp>
#include "sampler/engine/output/QLMonitorMatrix.h"
#include "sampler/engine/processor/QLSamplerAudioProcessor.h"
#include "sampler/engine/output/QLSamplerWrapperAudioProcessor.h"
#include "transfer/conversion/SplitAudioSource.h"

namespace
{
/** A plug-in that passes audio through: enough for the rack to count as active. */
class QLPassThroughTestPlugIn : public QLPlainPlugInInstance
{
public:
    // This name comes back as the "ProductName" of the rack slot in the tail test.
    const juce::String getName() const override  { return "pass"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
};

// Collects the name of each notification and keeps the path and duration of the latest one that
// carried a dictionary.
class QLTestNotificationListener : public QLNotificationListener
{
public:
    void handleNotification (const juce::String& name, CFDictionaryRef dictionary) override
    {
        names.add (name);
        if (dictionary != nullptr)
        {
            CFRetain (dictionary);
            QLCFDictionary record (dictionary);
            path = record.getString ("name");
            duration = record.getDouble ("duration");
        }
    }
    juce::StringArray names;
    juce::String path;
    double duration = 0.0;
};

/** A player on the Null output with its own support folder and a recording alert presenter. */
struct PlayerFixture
{
    explicit PlayerFixture (const char* device = "Null Manual") : environment (device), alerts (presenter) {}

    juce::File tone (const juce::String& name, int channels = 2, int frames = 48000, double rate = 48000.0)
    {
        // The defaults give 48,000 frames at 48 kHz, exactly one second, so a fraction of the
        // sound and a time in seconds have the same value in many tests below.
        const auto file = environment.folder.child (name);
        EXPECT_TRUE (auditiontest::writeSound (file, channels, rate, 16, frames, auditiontest::sine (rate)));
        return file;
    }

    /** Pulls blocks through the whole chain as the output would, on the calling thread. */
    void pull (int blocks, int block = 512)
    {
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        for (int i = 0; i < blocks; ++i)
        {
            buffer.clear();
            // One call stands for one device callback: the buffer goes in silent and the player's
            // chain fills it.
            player->getSourceProcessor().processBlock (buffer, midi);
        }
    }

    // Members are built in this order and destroyed in reverse. The environment must set the
    // device preference before the player is made, and the presenter must exist before the alert
    // scope refers to it and outlive the player.
    auditiontest::AuditionEnvironment environment;
    QLRecordingAlertPresenter presenter;
    QLScopedAlertPresenter alerts;
    std::unique_ptr<QLAudioPlayer> player { std::make_unique<QLAudioPlayer>() };
};
}

TEST (QLAudioPlayer, OpeningTheLeftMemberPlaysTheWholeSplitSet)
{
    PlayerFixture f;
    for (const char* name : { "set.L.wav", "set.R.wav", "set.C.wav" })
        f.tone (name, 1);
    f.tone ("plain.wav");

    // Naming the left member is enough to bring in the others: three mono files give three
    // decoders and 1 + 1 + 1 = 3 channels.
    f.player->loadSource (f.environment.folder.child ("set.L.wav").getFullPathName());
    EXPECT_EQ (f.player->getNumDecoders(), 3);
    EXPECT_EQ (f.player->getNumChannels(), 3);
    EXPECT_EQ (f.player->getRateStage().getNumChannels(), 3);
    EXPECT_DOUBLE_EQ (f.player->getTotalTime(), 1.0);

    // Loading a sound without siblings must shrink the chain again, from three decoders to one and
    // from three channels to two.
    f.player->loadSource (f.environment.folder.child ("plain.wav").getFullPathName());
    EXPECT_EQ (f.player->getNumDecoders(), 1);
    EXPECT_EQ (f.player->getRateStage().getNumChannels(), 2);
    EXPECT_TRUE (f.player->hasFileReadyToPlay());

    // A mono file is converted as two channels, the least the rate stage takes.
    f.player->loadSource (f.environment.folder.child ("set.C.wav").getFullPathName());
    // Opening the centre member does not gather the set, even though its siblings are in the same
    // folder.
    EXPECT_EQ (f.player->getNumChannels(), 1);
    EXPECT_EQ (f.player->getRateStage().getNumChannels(), 2);
    EXPECT_EQ (f.presenter.count(), 0);
}

TEST (QLAudioPlayer, HttpUrlsOpenAloneWithoutLookingForSiblings)
{
    PlayerFixture f;
    const auto left = f.tone ("net.L.wav", 1);
    f.tone ("net.R.wav", 1);
    juce::StringArray requested;
    // The factory is static and its lambda refers to locals of this test, so it has to be reset
    // before they go out of scope.
    QTManager::setHttpStreamFactory ([&] (const juce::String& url) -> std::unique_ptr<juce::InputStream>
    {
        requested.add (url);
        return left.createInputStream();
    });

    f.player->loadSource ("http://127.0.0.1:9/net.L.wav");
    EXPECT_EQ (f.player->getNumDecoders(), 1);
    // A local "net.L.wav" would bring in "net.R.wav". For a URL, one request for exactly the given
    // address is expected.
    EXPECT_EQ (requested, juce::StringArray ({ "http://127.0.0.1:9/net.L.wav" }));
    QTManager::setHttpStreamFactory ({});
}

TEST (QLAudioPlayer, SamplerModeKeepsTheSamplerOnTheOutputWhenStopped)
{
    PlayerFixture f;
    f.player->loadSource (f.tone ("sampler.wav").getFullPathName());
    f.player->play();
    // Entering sampler mode ends playback, yet the output keeps a processor: the sampler wrapper
    // takes the place of the player's own chain.
    f.player->setSamplerMode (1);
    EXPECT_FALSE (f.player->isPlaying());
    ASSERT_NE (f.player->getOutput()->getProcessorPlayer(), nullptr);
    EXPECT_EQ (f.player->getOutput()->getProcessorPlayer()->getCurrentProcessor(), &f.player->getSamplerWrapper());
    f.player->play();
    EXPECT_TRUE (f.player->isPlaying());
    // Leaving the mode takes the sampler off the output, so nothing remains attached.
    f.player->setSamplerMode (0);
    EXPECT_FALSE (f.player->getOutput()->hasSource());
}

TEST (QLAudioPlayer, MissingPathsOpenNothingSilentlyAndUndecodableMembersShowAnError)
{
    PlayerFixture f;
    const auto missing = f.environment.folder.child ("gone.wav").getFullPathName();
    f.player->loadSource (missing);
    EXPECT_FALSE (f.player->hasFileReadyToPlay());
    EXPECT_TRUE (f.player->isFinishedPlaying());
    // The path is remembered although nothing could be opened from it, so it does not show that a
    // sound is loaded; hasFileReadyToPlay() does.
    EXPECT_EQ (f.player->getCurrentPath(), missing);
    EXPECT_EQ (f.player->currentPlayPosition(), 0.0f);
    EXPECT_EQ (f.presenter.count(), 0);

    f.tone ("bad.L.wav", 1);
    // The right member exists but holds text. This separates a file that cannot be decoded, which
    // raises an alert, from one that is absent, which does not.
    f.environment.folder.child ("bad.R.wav").replaceWithText ("not audio");
    f.player->loadSource (f.environment.folder.child ("bad.L.wav").getFullPathName());
    // An ASSERT, because the next lines index the first alert and must not run on an empty list.
    ASSERT_EQ (f.presenter.count(), 1);
    EXPECT_EQ (f.presenter.alerts()[0].title, "Error");
    EXPECT_EQ (f.presenter.alerts()[0].text, "Unable to open the soundfile.  The file will not be available for auditioning");
    EXPECT_EQ (f.player->getNumDecoders(), 1);   // the member opened before stays
}

TEST (QLAudioPlayer, ANullSampleRateDeviceRefusesToOpen)
{
    // The device opens but reports a sample rate of zero, which leaves no rate to convert the
    // sound to.
    PlayerFixture f ("Null 0 Hz");
    const auto file = f.tone ("zero.wav");
    f.player->loadSource (file.getFullPathName());
    ASSERT_EQ (f.presenter.count(), 1);
    EXPECT_EQ (f.presenter.alerts()[0].title, "Output Device Error");
    EXPECT_EQ (f.presenter.alerts()[0].text,
               "The output device is running at a NULL sample rate.  Make sure the device is not in exclusive use.");
    EXPECT_FALSE (f.player->hasFileReadyToPlay());

    // Every later selection is refused in the same way, but told no more.
    f.player->loadSource (f.tone ("again.wav").getFullPathName());
    f.player->loadSource (file.getFullPathName());
    EXPECT_EQ (f.presenter.count(), 1);
    EXPECT_FALSE (f.player->hasFileReadyToPlay());
}

// Without a test device the system's device types are offered and, last, the Null device,
// which a machine without sound chooses in Setup Output Device and then selects sounds on.
TEST (QLAudioPlayer, TheNullDeviceIsOfferedBesideTheSystemsAndPlaysIntoNothing)
{
    PlayerFixture f ("");
    auto* devices = f.player->getAudioDeviceManager();
    ASSERT_NE (devices, nullptr);
    juce::StringArray types;
    for (auto* type : devices->getAvailableDeviceTypes())
        types.add (type->getTypeName());
    // Callers may rely on the Null type being last, so a new device type has to be added before
    // it.
    EXPECT_EQ (types[types.size() - 1], "Null") << types.joinIntoString (",");
    EXPECT_GT (types.size(), 1) << types.joinIntoString (",");

    // The second argument tells JUCE to treat the type as a deliberate choice of the user.
    devices->setCurrentAudioDeviceType ("Null", true);
    ASSERT_NE (devices->getCurrentAudioDevice(), nullptr);
    f.player->loadSource (f.tone ("quiet.wav").getFullPathName());
    EXPECT_TRUE (f.player->hasFileReadyToPlay());
    EXPECT_EQ (f.presenter.count(), 0);
}

TEST (QLAudioPlayer, PlayLimitsWhileStoppedMoveThePositionAndEndsOutsideTheSoundMeanTheTotal)
{
    PlayerFixture f;
    f.player->loadSource (f.tone ("limits.wav").getFullPathName());

    // On 48,000 frames the fractions become frames 12,000 and 24,000. The start serves both as the
    // play position and as the loop start.
    f.player->setPlayLimits (0.25f, 0.5f, false);
    EXPECT_FALSE (f.player->isPlaying());
    EXPECT_FLOAT_EQ (f.player->currentPlayPosition(), 0.25f);
    EXPECT_EQ (f.player->getDecoder (0)->getEndFrame(), 24000);
    EXPECT_EQ (f.player->getDecoder (0)->getLoopStartFrame(), 12000);

    // Zero and 1.5 lie outside the sound; 1.5 would be frame 72,000 of 48,000. Both mean the total
    // length instead of an empty or overlong range.
    for (const float end : { 0.0f, 1.5f })
    {
        f.player->setPlayLimits (0.25f, end, false);
        EXPECT_EQ (f.player->getDecoder (0)->getEndFrame(), 48000) << end;
    }
    // The argument is a fraction of the sound in spite of the method's name: 0.5 gives frame
    // 24,000, and 0 lifts the limit again.
    f.player->setMaxPlayableFrame (0.5f);
    EXPECT_EQ (f.player->getDecoder (0)->getEndFrame(), 24000);
    f.player->setMaxPlayableFrame (0.0f);
    EXPECT_EQ (f.player->getDecoder (0)->getEndFrame(), 48000);

    // The second argument decides whether playback starts from the new position; false keeps the
    // player stopped.
    f.player->setCurrentPlayPosition (0.75f, false);
    EXPECT_FALSE (f.player->isPlaying());
    EXPECT_FLOAT_EQ (f.player->currentPlayPosition(), 0.75f);
    EXPECT_DOUBLE_EQ (f.player->getRealTimePosition(), 0.75);
    f.player->setCurrentPlayPosition (0.5f, true);
    EXPECT_TRUE (f.player->isPlaying());
}

TEST (QLAudioPlayer, TogglePlayTwiceEmitsStartedThenStopped)
{
    PlayerFixture f ("Null");
    f.player->loadSource (f.tone ("toggle.wav").getFullPathName());
    juce::StringArray events;
    // Both signals write to one list, so the final comparison checks their order and that each
    // fired once.
    f.player->started.connect ([&] { events.add ("started"); });
    f.player->stopped.connect ([&] { events.add ("stopped"); });

    f.player->togglePlay();
    EXPECT_TRUE (f.player->isPlaying());
    EXPECT_TRUE (f.player->getOutput()->hasSource());
    f.player->togglePlay();
    EXPECT_FALSE (f.player->isPlaying());
    // Stopping takes the player off the output as well as clearing its playing state.
    EXPECT_FALSE (f.player->getOutput()->hasSource());
    EXPECT_EQ (events, juce::StringArray ({ "started", "stopped" }));
}

TEST (QLAudioPlayer, PlaysThroughTheNullDeviceAndLogsTheAuditionedTimeOnTheNextOpen)
{
    PlayerFixture f ("Null");
    const auto first = f.tone ("first.wav");
    QLTestNotificationListener listener;
    // The listener is a local registered by address, so it has to be removed before the test ends.
    // The checks in between are EXPECTs, which do not leave the test early and skip the removal.
    QLNotificationCenter::getInstance()->addListener (&listener, "PlaybackEngineLogging");

    f.player->loadSource (first.getFullPathName());
    f.player->play();
    // The device pulls the audio here, so the time grows on its own and is polled rather than
    // computed.
    EXPECT_TRUE (qltest::waitUntil ([&] { return f.player->getAuditionedTime() > 0.05; }));
    EXPECT_NE (f.player->currentPeakLevel(), 0.0f);

    // Opening the next sound closes the first one, and that is when its time is reported. The
    // record must therefore carry the first path, not the new one.
    f.player->loadSource (f.tone ("second.wav").getFullPathName());
    EXPECT_FALSE (f.player->isPlaying());
    // The notification may arrive after loadSource has returned.
    EXPECT_TRUE (qltest::waitUntil ([&] { return listener.names.size() > 0; }));
    EXPECT_EQ (listener.path, first.getFullPathName());
    EXPECT_GT (listener.duration, 0.0);
    QLNotificationCenter::getInstance()->removeListener (&listener);
}

TEST (QLAudioPlayer, LoopingAcrossTheEndFrameReportsTheWrap)
{
    PlayerFixture f;
    f.player->loadSource (f.tone ("loop.wav").getFullPathName());
    // Set before playback starts, so that the first decoding pass already knows it has to turn
    // back at the end frame.
    f.player->loop = true;
    f.player->setPlayLimits (0.25f, 0.5f, true);
    // Each pass of the read-ahead thread decodes one turn of the loop; pull no faster than it:
    // each twenty blocks wait in the ring before they are pulled.
    auto* decoder = f.player->getDecoder (0);
    ASSERT_NE (decoder, nullptr);
    // Twenty blocks are 10,240 frames, less than the 12,000 of one turn, so a single pass of the
    // thread can provide them.
    const auto ready = [decoder] { return decoder->getImplementation()->getNumReady() >= 20 * 512; };
    ASSERT_TRUE (qltest::waitUntil (ready));
    f.pull (20);
    ASSERT_TRUE (qltest::waitUntil (ready));
    f.pull (20);
    EXPECT_TRUE (decoder->hasWrapped());
    // Forty blocks are 20,480 frames. From 12,000 that would reach 32,480, past the end at 24,000,
    // so one turn of 12,000 is taken off and the position is 20,480.
    EXPECT_EQ (decoder->getNextReadPosition(), 12000 + 40 * 512 - 12000);
    EXPECT_FALSE (f.player->isFinishedPlaying());
}

TEST (QLAudioPlayer, FadeOutStartsPartWayDownWhenLessThanItsLengthRemains)
{
    PlayerFixture f;
    f.player->loadSource (f.tone ("fade.wav", 2, 96000).getFullPathName());
    // Two seconds are 96,000 samples, twice what is left to play, so a fade starting at full level
    // would be cut off half way.
    f.player->fadeOutSeconds = 2.0;
    f.player->setPlayLimits (0.5f, 1.0f, true);   // 1 s left from here

    f.pull (1);
    auto& fade = f.player->getFadeStage();
    ASSERT_TRUE (fade.fadeOut.load());
    EXPECT_EQ (fade.length.load(), 96000);
    // 512 frames were played before the hook first saw the sound: 47,488 remain.
    EXPECT_EQ (fade.progress.load(), 96000 - 47488);
    EXPECT_EQ (fade.delay.load(), 0);
    // Together with the first block this makes 94 x 512 = 48,128 frames, just over the 48,000 that
    // were left. Progress passes 48,512 + 47,488 = 96,000 on the way.
    f.pull (93);
    EXPECT_GE (fade.progress.load(), 96000);   // the ramp reaches 0 at the end frame
    EXPECT_EQ (f.player->getDecoder (0)->getNextReadPosition(), 96000);
}

TEST (QLAudioPlayer, APlugInTailKeepsPlaybackUnfinishedForTheTailLength)
{
    PlayerFixture f;
    f.player->loadSource (f.tone ("tail.wav", 2, 4800).getFullPathName());
    // The tail applies because the rack holds an active plug-in, even one that leaves the audio
    // unchanged.
    f.player->setRackPlugIn (new QLVSTEffect (boost::make_shared<QLPassThroughTestPlugIn>()), 0, false);
    f.player->tailSeconds = 1.0;
    f.player->play();
    // One second at 48 kHz. The countdown is already loaded when playback starts and begins to
    // fall once the sound has run out.
    EXPECT_EQ (f.player->getTailCountdown(), 48000);

    // 4,800 frames fill nine blocks and part of a tenth.
    f.pull (11);   // the eleventh block finds the ring empty after the end of stream
    ASSERT_TRUE (f.player->getDecoder (0)->isFinished());
    f.pull (92);   // 48,000 - 93 x 512 = 384 samples of tail left
    EXPECT_FALSE (f.player->isFinishedPlaying());
    // The eleventh block already counted towards the tail, so 93 blocks have been taken off. This
    // one uses up the last 384 samples.
    f.pull (1);
    EXPECT_TRUE (f.player->isFinishedPlaying());

    auto rack = f.player->copyRackState();
    ASSERT_NE (rack, nullptr);
    EXPECT_EQ (rack->count(), 1);
    EXPECT_EQ (f.player->getRackSlotState (0)->getString ("ProductName"), "pass");
    // An empty slot gives null rather than an empty dictionary.
    EXPECT_EQ (f.player->getRackSlotState (1), nullptr);
    f.player->removeRackPlugIn (0);
}

TEST (QLAudioPlayer, SoloRoutesChannelsZeroAndOneToOneLegOnly)
{
    PlayerFixture f;
    f.player->soloMonitorOutput (3);
    // A reference to the live settings, so the checks after the later calls see the changed
    // routing without fetching it again.
    const auto& settings = f.player->getMonitorMatrix().settings;
    for (int leg = 0; leg < QLMonitorMatrixSettings::numLegs; ++leg)
    {
        juce::BigInteger expected;
        // Channels 0 and 1 go to the chosen leg, while the other legs must be empty and not merely
        // lack those two.
        if (leg == 3)
            expected.setRange (0, 2, true);
        EXPECT_EQ (settings.legs[(size_t) leg].routing, expected) << leg;
    }

    // The text is rebuilt from the chosen outputs, one source channel each.
    QLMonitorMatrixSettings text;
    text.fromXmlText (f.player->getMonitorMatrixText());
    // Bit 0 alone is set. The live leg above carries channels 0 and 1, which would read as 3, so
    // the text is not a copy of the live routing.
    EXPECT_EQ (text.legs[3].routing.toInteger(), 1);

    f.player->soloMonitorOutput (30);   // an assertion; every leg stays empty
    EXPECT_EQ (settings.getUsedChannels (25).countNumberOfSetBits(), 0);
    // The reset also recovers from the solo that left every leg empty, and an identity matrix has
    // no text.
    f.player->resetMonitorMatrix();
    EXPECT_TRUE (settings.isIdentity());
    EXPECT_EQ (f.player->getMonitorMatrixText(), "");
}

TEST (QLAudioPlayer, ReWireWithoutAHostKeepsTheSoundCard)
{
    PlayerFixture f;
    // Failure is reported by the returned text, and the sound card output must stay usable with
    // its device manager and rate.
    EXPECT_EQ (f.player->connectReWire(), "Unable to connect to ReWire");
    EXPECT_FALSE (f.player->isReWireOutput());
    ASSERT_NE (f.player->getAudioDeviceManager(), nullptr);
    EXPECT_EQ (f.player->getOutputSampleRate(), 48000.0);
}

TEST (QLAudioPlayer, UnsetControllerCallbacksDoNothing)
{
    PlayerFixture f;
    f.player->forwardIntRequest (3);
    f.player->forwardStringListRequest ({ "a" });
    f.player->forwardDictionaryRequest (boost::make_shared<QLCFDictionary>());
    // With no callback set, the query answers with a void var, which a caller can tell apart from
    // a real result such as 0.
    EXPECT_TRUE (f.player->forwardQuery (1, 2).isVoid());

    int received = 0;
    f.player->intCallback = [&] (int value) { received = value; };
    f.player->queryCallback = [] (const juce::var& a, const juce::var& b) { return juce::var ((int) a + (int) b); };
    f.player->forwardIntRequest (7);
    EXPECT_EQ (received, 7);
    EXPECT_EQ ((int) f.player->forwardQuery (1, 2), 3);
}

TEST (QLAudioPlayer, RestoringTheRackStateDeletesOnlyItsCopy)
{
    PlayerFixture f;
    auto library = f.environment.folder.child ("library");
    library.createDirectory();
    // The player looks for the rack files in this preference's folder, so it has to be set before
    // the restore.
    f.environment.application->ferritePrefs.setProperty ("libraryPath", library.getFullPathName(), nullptr);
    const auto original = library.getChildFile ("lastrackstate.fe88");
    original.replaceWithText ("rack bytes");

    f.player->restoreRackState();
    // The state is loaded through a copy named "lastrackstatebu.fe88". The copy is gone afterwards
    // and the original remains, so a second restore can find it.
    EXPECT_TRUE (original.existsAsFile());
    EXPECT_FALSE (library.getChildFile ("lastrackstatebu.fe88").existsAsFile());
    EXPECT_EQ (f.player->getSampler().getRestoredState().toString(), "rack bytes");

    // When no copy can be made (its name is taken by a folder) the original is loaded and kept.
    library.getChildFile ("lastrackstatebu.fe88").createDirectory();
    original.replaceWithText ("second");
    f.player->restoreRackState();
    EXPECT_TRUE (original.existsAsFile());
    // New contents are written before the second restore, so finding them here shows that the file
    // was read again rather than the earlier state kept.
    EXPECT_EQ (f.player->getSampler().getRestoredState().toString(), "second");
}

TEST (QLAudioPlayer, TheRackStateRestorePrefersTheBackup)
{
    PlayerFixture f;
    auto library = f.environment.folder.child ("library");
    library.createDirectory();
    f.environment.application->ferritePrefs.setProperty ("libraryPath", library.getFullPathName(), nullptr);
    library.getChildFile ("backup.fe88").replaceWithText ("backup bytes");
    library.getChildFile ("lastrackstate.fe88").replaceWithText ("last bytes");

    f.player->restoreRackState();
    // Both files exist with different contents, so the restored bytes show which one was chosen.
    EXPECT_EQ (f.player->getSampler().getRestoredState().toString(), "backup bytes");
    EXPECT_TRUE (library.getChildFile ("backup.fe88").existsAsFile());
    // The working copy belongs to the "lastrackstate.fe88" route and is not made when the backup
    // is used.
    EXPECT_FALSE (library.getChildFile ("lastrackstatebu.fe88").exists());
}

TEST (QLAudioPlayer, RecordsAt32BitsWhenChosenAndAStopThatIsNotImmediateKeepsRecording)
{
    PlayerFixture f;
    // The preference has to be in place before startRecording, since the take's format is chosen
    // for the whole file.
    f.environment.application->v5Prefs.setProperty ("recThirtyTwoBit", true, nullptr);
    const auto take = f.environment.folder.child ("take.wav");
    f.player->loadSource (f.tone ("rec.wav").getFullPathName());
    f.player->startRecording (take, false, 0);
    f.player->play();
    f.pull (4);

    // A stop that is not immediate leaves the chain on the output, so the two blocks pulled next
    // still reach the recording: 4 + 2 = 6 blocks, or 3,072 frames.
    f.player->stop (false);
    EXPECT_TRUE (f.player->getOutput()->hasSource());
    f.pull (2);
    EXPECT_FLOAT_EQ (6.0f * 512.0f / 48000.0f, f.player->getRecordedSeconds());
    // Stopping the recording returns the path of the take, and the file is read back only after
    // that.
    EXPECT_EQ (take.getFullPathName(), f.player->stopRecording (0));

    juce::WavAudioFormat wav;
    // The reader takes over the released stream; the second argument has JUCE delete it if no
    // reader can be made.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (take.createInputStream().release(), true));
    ASSERT_NE (nullptr, reader);
    EXPECT_EQ (32, (int) reader->bitsPerSample);
    EXPECT_EQ (6 * 512, reader->lengthInSamples);
}
