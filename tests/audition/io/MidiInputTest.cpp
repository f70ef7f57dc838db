#include "QLRecordingSamplerPage.h"
#include "QLTestSupport.h"

#include "../engine/AuditionTestSupport.h"
#include "audition/io/QLAudioRecorder.h"
#include "sampler/audition/QLSamplerSupport.h"
#include "sampler/audition/QLSecondaryMidiDevice.h"
#include "audition/output/AbstractAudioPlayerDelegate.h"
#include "audition/player/QLAudioPlayer.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "sampler/engine/midi/QLMidiLearn.h"
#include "sampler/engine/processor/QLSamplerAudioProcessor.h"
#include "sampler/engine/output/QLSamplerWrapperAudioProcessor.h"
#include "sampler/engine/slot/QLSynthesiser.h"

#include <boost/make_shared.hpp>

namespace
{
// Hands out a reference to the application's own tree, so what a test sets here is what the code
// under test reads, and what that code stores is visible here again.
juce::ValueTree& midiTestPrefs (auditiontest::AuditionEnvironment& environment)
{
    return environment.application->ferritePrefs;
}

// Opening a device can store its name, so both names are removed before a case starts. Otherwise
// the pick of one case would count as the stored choice of the next.
void midiTestForget (auditiontest::AuditionEnvironment& environment)
{
    midiTestPrefs (environment).removeProperty ("lastMidiDevice", nullptr);
    midiTestPrefs (environment).removeProperty ("secondaryMidiDevice", nullptr);
}
} // namespace

// With nothing stored, the first name that passes the filter is opened and then stored as
// lastMidiDevice. In the first case three names are passed over and "USB Keys" is opened. The
// filter applies to the automatic pick alone: a stored name is opened even if the filter would
// skip it.
TEST (MidiInput, TheAutomaticPrimaryIsTheFirstDeviceThatLooksLikeAKeyboard)
{
    // An empty stored means the preference is absent, and an empty opened means that no device may
    // be running.
    struct Case { juce::StringArray devices; const char* stored; const char* opened; };
    const Case cases[] = {
        { { "Network Bus 1", "IAC Driver Bus 1", "TouchOSC Bridge", "USB Keys" }, "", "USB Keys" },
        { { "Midi Through Port-0", "network keys", "USB Keys" }, "", "network keys" },   // "Network" is matched with case
        { { "Network Bus 1", "IAC Driver Bus 1", "TouchOSC Bridge", "Midi Through Port-0" }, "", "" },
        { { "Midi Through Port-0", "USB Keys" }, "Midi Through Port-0", "Midi Through Port-0" },   // a stored name still opens it
        { { "USB Keys", "Pads" }, "Pads", "Pads" },
    };
    auditiontest::AuditionEnvironment environment;
    for (const auto& c : cases)
    {
        midiTestForget (environment);
        // Leaves the property out for an empty name instead of setting it to "", so the case
        // really starts without a stored choice.
        if (*c.stored != 0)
            midiTestPrefs (environment).setProperty ("lastMidiDevice", c.stored, nullptr);
        // The list has to be installed before the sampler support is built, since its constructor
        // opens the devices. Being declared earlier, the list also outlives the support and the
        // sampler.
        QLRecordingMidiDevices devices (c.devices);
        QLScopedMidiDevices installed (devices);
        qltest::LogCapture log;

        QLSamplerAudioProcessor sampler;
        QLSamplerSupport support (sampler);

        const juce::String expected (c.opened);
        // An empty name is turned into an empty array by hand, because a StringArray built from an
        // empty string would hold one empty entry and not equal the empty list.
        EXPECT_EQ (expected.isEmpty() ? juce::StringArray() : juce::StringArray (expected), devices.getRunning()) << expected;
        if (expected.isEmpty())
        {
            // When every name is filtered out nothing may be stored, or the next start would look
            // for a device that was never chosen.
            EXPECT_FALSE (midiTestPrefs (environment).hasProperty ("lastMidiDevice"));
            EXPECT_FALSE (log.contains ("opening Midi Device:"));
        }
        else
        {
            EXPECT_EQ (expected, midiTestPrefs (environment)["lastMidiDevice"].toString());
            EXPECT_TRUE (log.lines().contains ("opening Midi Device:" + expected));
        }
    }
}

// The stored secondary is both the first name of the list and the primary, so "USB Keys" must be
// opened once, as the primary. Changing the secondary afterwards closes and opens both inputs
// again.
TEST (MidiInput, ASecondaryFirstInTheListIsNotOpenedAndChoosingAnotherReopensBoth)
{
    auditiontest::AuditionEnvironment environment;
    midiTestPrefs (environment).setProperty ("lastMidiDevice", "USB Keys", nullptr);
    midiTestPrefs (environment).setProperty ("secondaryMidiDevice", "USB Keys", nullptr);
    QLRecordingMidiDevices devices ({ "USB Keys", "Pads", "Knobs" });
    QLScopedMidiDevices installed (devices);
    qltest::LogCapture log;

    QLSamplerAudioProcessor sampler;
    QLSamplerSupport support (sampler);
    EXPECT_EQ (juce::StringArray ({ "USB Keys" }), devices.getOpened());
    EXPECT_FALSE (support.hasSecondaryDevice());
    EXPECT_FALSE (log.contains ("opening Secondary Midi Device:"));

    // Taking the stored primary away while it is running shows two things about the reopening: it
    // still finds "USB Keys" by the automatic pick, and it does not write that pick back, as the
    // last check of this test confirms.
    midiTestPrefs (environment).removeProperty ("lastMidiDevice", nullptr);
    sampler.secondaryMidiDevice = "Knobs";
    // The reopening need not be finished when the assignment returns, so the test waits for the
    // count: one opening from the start plus two new ones makes three.
    EXPECT_TRUE (qltest::waitUntil ([&] { return devices.getOpened().size() == 3; }));
    // getOpened is a history and holds "USB Keys" twice, whereas getRunning lists it once, which
    // shows that the first opening was closed before or during the second.
    EXPECT_EQ (juce::StringArray ({ "USB Keys", "USB Keys", "Knobs" }), devices.getOpened());
    EXPECT_EQ (juce::StringArray ({ "Knobs", "USB Keys" }), devices.getRunning());
    EXPECT_TRUE (support.hasSecondaryDevice());
    EXPECT_EQ ("Knobs", midiTestPrefs (environment)["secondaryMidiDevice"].toString());
    EXPECT_FALSE (midiTestPrefs (environment).hasProperty ("lastMidiDevice"));
}

// Each input fails on its own. The failure has to leave a log line naming the device, with
// different wording for primary and secondary, and must not keep the other input from running.
TEST (MidiInput, ADeviceThatFailsToOpenIsLoggedAndTheOtherStillOpens)
{
    struct Case { const char* failing; const char* logged; const char* running; };
    const Case cases[] = {
        { "USB Keys", "Unable to open MIDI device:USB Keys", "Pads" },
        { "Pads", "Unable to open secondary MIDI device:Pads", "USB Keys" },
    };
    for (const auto& c : cases)
    {
        auditiontest::AuditionEnvironment environment;
        midiTestPrefs (environment).setProperty ("lastMidiDevice", "USB Keys", nullptr);
        midiTestPrefs (environment).setProperty ("secondaryMidiDevice", "Pads", nullptr);
        // The second list names the devices that refuse to open although they appear in the first.
        QLRecordingMidiDevices devices ({ "USB Keys", "Pads" }, { c.failing });
        QLScopedMidiDevices installed (devices);
        qltest::LogCapture log;

        QLSamplerAudioProcessor sampler;
        QLSamplerSupport support (sampler);
        EXPECT_TRUE (log.lines().contains (c.logged)) << c.failing;
        EXPECT_EQ (juce::StringArray ({ c.running }), devices.getRunning()) << c.failing;
    }
}

// Follows one message at a time from both inputs while the recorder is armed. Long messages must
// be dropped before the sampler's queue and before MIDI learn. Of the short ones, a sounding note
// from the secondary is what fires the trigger.
TEST (MidiInput, TheSecondaryStartsAnArmedRecordingAndLongMessagesReachNeitherSamplerNorLearn)
{
    auditiontest::AuditionEnvironment environment ("Null Manual");
    QLRecordingAlertPresenter presenter;
    QLScopedAlertPresenter alerts (presenter);
    midiTestPrefs (environment).setProperty ("lastMidiDevice", "USB Keys", nullptr);
    midiTestPrefs (environment).setProperty ("secondaryMidiDevice", "Pads", nullptr);
    QLRecordingMidiDevices devices ({ "USB Keys", "Pads" });
    QLScopedMidiDevices installed (devices);

    QLAudioPlayer player;
    // The true arms the recording: the file is set up, but the recorder waits for a trigger, which
    // the assertion below requires before the rest makes sense.
    player.startRecording (environment.folder.child ("armed.wav"), true, 0);
    auto& recorder = player.getRecorder();
    ASSERT_TRUE (recorder.isWaitingForTrigger());

    const juce::uint8 sysexData[] = { 0x7e, 0x7f, 0x09, 0x01 };
    const auto sysex = juce::MidiMessage::createSysExMessage (sysexData, (int) sizeof (sysexData));
    // MIDI learn is one instance for the whole process, so earlier tests may have raised its
    // count. Later checks compare with this starting value and not with zero.
    const int learnt = QLMidiLearn::getInstance()->getNumMessagesHandled();
    // The result of send is asserted because the unchanged counts below would prove nothing if the
    // message had not reached an open device.
    ASSERT_TRUE (devices.send ("Pads", sysex));
    ASSERT_TRUE (devices.send ("USB Keys", sysex));
    EXPECT_EQ (0, player.getSampler().getNumSecondaryMessages());
    EXPECT_EQ (learnt, QLMidiLearn::getInstance()->getNumMessagesHandled());

    // The note does reach MIDI learn, which rules out a dead primary input as the reason why the
    // recorder keeps waiting. No block is processed here, so the block-based trigger has no chance
    // to see it.
    devices.send ("USB Keys", juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    EXPECT_EQ (learnt + 1, QLMidiLearn::getInstance()->getNumMessagesHandled());
    EXPECT_TRUE (recorder.isWaitingForTrigger());   // notes of the primary do not trigger

    // A note-on with velocity 0 counts as a note-off in MIDI. It is still queued for the sampler,
    // which needs the release, so the count goes to 1, but it must not start the recording. The
    // same key with velocity 90 does both.
    devices.send ("Pads", juce::MidiMessage::noteOn (1, 36, (juce::uint8) 0));
    EXPECT_EQ (1, player.getSampler().getNumSecondaryMessages());
    EXPECT_TRUE (recorder.isWaitingForTrigger());
    devices.send ("Pads", juce::MidiMessage::noteOn (1, 36, (juce::uint8) 90));
    EXPECT_EQ (2, player.getSampler().getNumSecondaryMessages());
    EXPECT_FALSE (recorder.isWaitingForTrigger());
    EXPECT_TRUE (recorder.isRecording());
    player.stopRecording (0);
}

// Here the trigger is found in the MIDI buffer handed to the wrapper, with no device open. The
// test calls processBlock itself, so the number of blocks before and after the trigger is exact.
TEST (MidiInput, InSamplerModeANoteOnInTheBlockStartsTheArmedRecordingOfTheSampler)
{
    auditiontest::AuditionEnvironment environment ("Null Manual");
    QLRecordingAlertPresenter presenter;
    QLScopedAlertPresenter alerts (presenter);
    QLRecordingMidiDevices devices ({});
    QLScopedMidiDevices installed (devices);
    QLAudioPlayer player;
    const auto file = environment.folder.child ("sampler.wav");
    player.startRecording (file, true, 0);

    auto& wrapper = player.getSamplerWrapper();
    wrapper.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    wrapper.processBlock (block, midi);
    EXPECT_TRUE (player.getRecorder().isWaitingForTrigger());

    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 0), 0);   // velocity 0 is a note-off
    wrapper.processBlock (block, midi);
    EXPECT_TRUE (player.getRecorder().isWaitingForTrigger());

    // The velocity 0 event has to go first, so that the block carries the sounding note alone.
    midi.clear();
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 10);
    wrapper.processBlock (block, midi);
    midi.clear();
    wrapper.processBlock (block, midi);
    // Four blocks went through, but the first two came before the trigger and are not counted. The
    // block holding the note counts in full, although the note sits at sample 10, and so does the
    // one after it: 2 * 512 = 1024 frames.
    EXPECT_FLOAT_EQ (1024.0f / 48000.0f, player.getRecordedSeconds());
    EXPECT_EQ (file.getFullPathName(), player.stopRecording (0));
}

// Covers the whole path from a device message to files on disk, with the blocks coming from the
// output's thread. Timing is therefore not exact, and the test waits for states and checks levels
// instead of frame counts.
TEST (MidiInput, OverTheNullDeviceTheWrapperPlaysTheSamplerIntoAnArmedRecordingAndItsStems)
{
    auditiontest::AuditionEnvironment environment ("Null");
    QLRecordingAlertPresenter presenter;
    QLScopedAlertPresenter alerts (presenter);
    midiTestPrefs (environment).setProperty ("lastMidiDevice", "USB Keys", nullptr);
    QLRecordingMidiDevices devices ({ "USB Keys" });
    QLScopedMidiDevices installed (devices);
    QLAudioPlayer player;
    auto& sampler = player.getSampler();

    auto sound = std::make_shared<playerAttributes>();
    sound->metadata = boost::make_shared<QLCFDictionary>();
    // 96000 frames at 48000 Hz give a sound of 2 s, longer than the quarter second of recording
    // awaited below, at a constant level of 0.25 that is easy to find again in the files.
    auto audio = std::make_shared<juce::AudioBuffer<float>> (2, 96000);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (audio->getWritePointer (c), 0.25f, audio->getNumSamples());
    sampler.getSlot (0)->addSound (sound, audio, 48000, {}, -1, 1, true);

    // In sampler mode the device runs the wrapper, block after block, on its own thread.
    player.setSamplerMode (1);
    ASSERT_NE (player.getOutput()->getProcessorPlayer(), nullptr);
    EXPECT_EQ (player.getOutput()->getProcessorPlayer()->getCurrentProcessor(), &player.getSamplerWrapper());
    // Blocks run on another thread, so the test waits for the sampler's flag before it arms the
    // recording and sends the note.
    ASSERT_TRUE (qltest::waitUntil ([&] { return sampler.prepared.load(); }));

    const auto file = environment.folder.child ("take.wav");
    // Two stem channels for each slot, so slot 0 owns the first pair.
    player.startRecording (file, true, 2 * sampler.getNumSlots());
    auto& recorder = player.getRecorder();
    ASSERT_TRUE (recorder.isWaitingForTrigger());

    // The primary input's note reaches the wrapper with a block: it starts the recording and
    // plays slot 0, whose stem pair the recorder keeps.
    ASSERT_TRUE (devices.send ("USB Keys", juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100)));
    ASSERT_TRUE (qltest::waitUntil ([&] { return player.getRecordedSeconds() > 0.25f; }));
    EXPECT_FALSE (recorder.isWaitingForTrigger());
    // The stems are wanted here, so 1 is passed where the other tests in this group pass 0.
    EXPECT_EQ (file.getFullPathName(), player.stopRecording (1));
    player.setSamplerMode (0);

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // Gives the loudest sample of the first 4096 frames, or -1 if the file cannot be read or is
    // shorter. Since -1 fails the comparison with 0.05, a missing file shows up as a failed check
    // and not as a crash.
    auto peakOf = [&formats] (const juce::File& recorded)
    {
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (recorded));
        if (reader == nullptr || reader->lengthInSamples < 4096)
            return -1.0f;
        juce::AudioBuffer<float> start (2, 4096);
        reader->read (&start, 0, 4096, 0, true, true);
        return start.getMagnitude (0, 4096);
    };
    EXPECT_GT (peakOf (file), 0.05f);
    const auto stems = environment.folder.child ("STEMS").findChildFiles (juce::File::findFiles, false);
    ASSERT_EQ (stems.size(), 1) << "only slot 0 sounded";
    EXPECT_TRUE (stems[0].getFileName().startsWith ("take-stem"));
    EXPECT_GT (peakOf (stems[0]), 0.05f);
}

// A request through the sampler's signal must reach the installed renderer with the note and rate
// from the preferences, and its path must come back as a file. The patch is added to the
// properties once a page is open.
TEST (MidiInput, TheSamplerPagesRenderRequestRendersAtTheRenderNoteWithThePatch)
{
    auditiontest::AuditionEnvironment environment ("Null Manual");
    QLRecordingMidiDevices devices ({});
    QLScopedMidiDevices installed (devices);
    midiTestPrefs (environment).setProperty ("renderNote", 72, nullptr);
    midiTestPrefs (environment).setProperty ("sampleRate", 44100, nullptr);

    // The starting values match none of the expected ones, so a renderer that was not called
    // cannot pass for one that was.
    struct Seen { int note = -1; double rate = 0.0; bool props = false, signature = false; } seen;
    // The renderer is static and this lambda holds a reference to a local variable, so it has to
    // be replaced before the test ends. That is why the last line resets it to null.
    QLSamplerAudioProcessor::setRenderer ([&seen] (QLSamplerAudioProcessor& sampler, int note, QLCFDictionary* properties)
    {
        seen.note = note;
        seen.rate = sampler.getSampleRate();
        seen.props = properties != nullptr && properties->getValueType ("_ferriteProps") == QLCFDictionary::typeData;
        seen.signature = properties != nullptr && properties->hasKey ("_ferriteSignature");
        return juce::String ("/renders/FE88_door.wav");
    });

    QLAudioPlayer player;
    auto& sampler = player.getSampler();
    auto properties = std::make_shared<QLCFDictionary>();
    auto answer = sampler.recordingFileSignal (properties);
    // The signal answers with an optional, and a value in it means that some handler was connected
    // and replied.
    ASSERT_TRUE (answer.has_value());
    EXPECT_EQ (answer->getFullPathName(), "/renders/FE88_door.wav");
    EXPECT_EQ (seen.note, 72);
    EXPECT_EQ (seen.rate, 44100.0);
    EXPECT_FALSE (seen.props) << "no page, no patch";

    // With the page open the patch goes along, signed.
    qltest::RecordingSamplerPage::install();
    // Asking for the editor yields the installed page, and the same request then carries the patch
    // as binary data together with its signature.
    ASSERT_NE (player.getSamplerEditor(), nullptr);
    answer = sampler.recordingFileSignal (properties);
    EXPECT_TRUE (seen.props);
    EXPECT_TRUE (seen.signature);

    // Nothing written: no file.
    QLSamplerAudioProcessor::setRenderer ([] (QLSamplerAudioProcessor&, int, QLCFDictionary*) { return juce::String(); });
    // An empty path from the renderer still counts as an answer: the optional holds an empty File.
    // The request also has to cope with null properties.
    EXPECT_EQ (*sampler.recordingFileSignal (nullptr), juce::File());
    QLSamplerAudioProcessor::setRenderer (nullptr);
}

// Pins an order that listeners rely on: by the time messageReceived fires, the message is already
// in the sampler's queue. The held notes change later, when a block takes the queue.
TEST (MidiInput, TheSecondaryDeviceQueuesForTheSamplerBeforeItAnnouncesAndTheNextBlockTakesIt)
{
    auditiontest::AuditionEnvironment environment ("Null Manual");
    QLSamplerAudioProcessor sampler;
    sampler.setPlayConfigDetails (2, 2, 48000.0, 512);
    sampler.prepareToPlay (48000.0, 512);
    // The device is driven by calling its callback directly, so no real input is needed and the
    // source can be null.
    QLSecondaryMidiDevice device (&sampler);
    std::vector<int> queuedWhenAnnounced;
    boost::signals2::scoped_connection announced (device.messageReceived.connect ([&] (const juce::MidiMessage&)
    {
        // Samples the queue from inside the signal. A 1 means the message was queued first, while
        // a 0 would mean that it was announced too early.
        queuedWhenAnnounced.push_back (sampler.getNumSecondaryMessages());
    }));

    const juce::uint8 sysexData[] = { 0x7e, 0x7f, 0x09, 0x01 };
    device.handleIncomingMidiMessage (nullptr, juce::MidiMessage::createSysExMessage (sysexData, (int) sizeof (sysexData)));
    EXPECT_TRUE (queuedWhenAnnounced.empty());
    EXPECT_EQ (sampler.getNumSecondaryMessages(), 0);

    device.handleIncomingMidiMessage (nullptr, juce::MidiMessage::noteOn (1, 62, (juce::uint8) 100));
    EXPECT_EQ (queuedWhenAnnounced, std::vector<int> { 1 });
    // Queuing alone must not touch the held notes. They change in processBlock, as the checks
    // after it show.
    EXPECT_FALSE (sampler.heldNotesSecondary[62]);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    sampler.processBlock (buffer, midi);
    EXPECT_TRUE (sampler.heldNotesSecondary[62]);
    EXPECT_EQ (sampler.velocitiesSecondary[62], 100);
}
