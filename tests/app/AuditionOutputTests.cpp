#include "AuditionProgram.h"
#include "ExternalTool.h"

#include "sampler/engine/processor/QLSamplerAudioProcessor.h"
#include "sampler/engine/slot/QLSynthesiser.h"
#include "sampler/pages/window/QLSamplerWindow.h"
#include "waveform/handles/QLMarkerComponent.h"

#include <cmath>

// What the program plays, judged from the samples its output was given: the Null device
// records every block it plays ("testOutputRecording"), and the tests drive the real main and
// sampler windows with mouse and keys through their peers, as a user does.
namespace
{
using namespace apptest::output;
struct AuditionOutput : ::testing::Test, apptest::AuditionProgram {};
}

// A range dragged across the waveform (4 to 6 s of the 12 s sound) is what Space plays: from
// its start to its end and no further; with Loop on, that range again and again.
TEST_F (AuditionOutput, SpacePlaysTheRangeSelectedInTheWaveformAndLoopRepeatsJustThatRange)
{
    ASSERT_NO_FATAL_FAILURE (startWithTheSoundChosen());
    auto* container = content->getOverviewArea()->getContainer();
    const int width = container->getWidth(), y = container->getHeight() / 2;
    ASSERT_GT (width, 200);

    // A click at 9 s first, and a pause there: the range drawn next, not that point, plays.
    apptest::clickAt (*container, { width * 9 / 12, y });
    ASSERT_TRUE (qltest::waitUntil ([&] { return controller->getPlayer()->isPlaying(); }));
    ASSERT_NO_FATAL_FAILURE (pressSpaceUntilPlaying (false));

    apptest::dragAcross (*container, { juce::roundToInt (width * 4.0 / 12.0), y }, { juce::roundToInt (width * 6.0 / 12.0), y });
    EXPECT_NEAR (controller->getInPoint() * 12.0f, 4.0f, 12.0f / (float) width + 0.001f);
    EXPECT_NEAR (controller->getOutPoint() * 12.0f, 6.0f, 12.0f / (float) width + 0.001f);
    ASSERT_FALSE (controller->getPlayer()->isPlaying());

    qltest::runMessageLoopFor (200);
    const auto beforeSpace = recording.numFrames();
    ASSERT_NO_FATAL_FAILURE (pressSpaceUntilPlaying (true));
    const auto start = waitForSound (beforeSpace, 3.0);
    ASSERT_GE (start, 0) << "Space played nothing";

    // Two seconds of seconds 4 and 5 of the file, then silence.
    const auto played = windowFrequencies (recording.left (start, (juce::int64) (3.0 * outputRate)));
    ASSERT_EQ (played.size(), 60u);
    EXPECT_EQ (secondOf (played[1]), 4) << describe (played);
    EXPECT_EQ (secondOf (played[38]), 5) << describe (played);
    for (size_t w = 0; w < 39; ++w)
        EXPECT_TRUE (secondOf (played[w]) == 4 || secondOf (played[w]) == 5 || w == 0) << w << ": " << describe (played);
    for (size_t w = 41; w < played.size(); ++w)
        EXPECT_EQ (played[w], 0.0) << "still playing after the range's end at window " << w << ": " << describe (played);
    EXPECT_TRUE (qltest::waitUntil ([&] { return ! controller->getPlayer()->isPlaying(); }));

    // Loop on (its button), Space again: 4..6 s over and over, with no gap and nothing else.
    auto* loop = content->getLoopButton();
    ASSERT_NE (loop, nullptr);
    if (! loop->getToggleState())
        apptest::clickAt (*loop, loop->getLocalBounds().getCentre());
    ASSERT_TRUE (qltest::waitUntil ([&] { return loop->getToggleState(); }));

    const auto beforeLoop = recording.numFrames();
    ASSERT_NO_FATAL_FAILURE (pressSpaceUntilPlaying (true));
    const auto loopStart = waitForSound (beforeLoop, 5.5);
    ASSERT_GE (loopStart, 0) << "Space played nothing with Loop on";
    const auto looped = windowFrequencies (recording.left (loopStart, (juce::int64) (5.5 * outputRate)));
    int returns = 0;
    for (size_t w = 1; w < looped.size(); ++w)
    {
        EXPECT_TRUE (secondOf (looped[w]) == 4 || secondOf (looped[w]) == 5) << w << ": " << describe (looped);
        if (secondOf (looped[w]) == 4 && secondOf (looped[w - 1]) == 5)
            ++returns;
    }
    EXPECT_EQ (returns, 2) << describe (looped);
    EXPECT_TRUE (controller->getPlayer()->isPlaying());
    ASSERT_NO_FATAL_FAILURE (pressSpaceUntilPlaying (false));

    // Loop off, the range's end handle dragged from 6 to 8 s: Space plays 4 to 8 s, from its
    // start again although it was stopped inside the range.
    apptest::clickAt (*loop, loop->getLocalBounds().getCentre());
    ASSERT_TRUE (qltest::waitUntil ([&] { return ! loop->getToggleState(); }));
    auto* endHandle = container->getOutPointHandle();
    ASSERT_NE (endHandle, nullptr);
    ASSERT_TRUE (endHandle->isShowing());
    const auto grip = endHandle->getLocalBounds().getCentre();
    const int toEight = juce::roundToInt (width * 8.0 / 12.0) - container->getLocalPoint (endHandle, grip).x;
    apptest::dragAcross (*endHandle, grip, grip + juce::Point<int> (toEight, 0));
    EXPECT_TRUE (qltest::waitUntil ([&] { return std::abs (controller->getOutPoint() * 12.0f - 8.0f) < 24.0f / (float) width; }))
        << controller->getOutPoint() * 12.0f;

    qltest::runMessageLoopFor (200);
    const auto beforeLonger = recording.numFrames();
    ASSERT_NO_FATAL_FAILURE (pressSpaceUntilPlaying (true));
    const auto longerStart = waitForSound (beforeLonger, 5.0);
    ASSERT_GE (longerStart, 0) << "Space played nothing after the handle moved";
    const auto longer = windowFrequencies (recording.left (longerStart, (juce::int64) (5.0 * outputRate)));
    EXPECT_EQ (secondOf (longer[1]), 4) << describe (longer);
    EXPECT_EQ (secondOf (longer[78]), 7) << describe (longer);
    for (size_t w = 82; w < longer.size(); ++w)
        EXPECT_EQ (longer[w], 0.0) << "still playing after the moved end at window " << w << ": " << describe (longer);
}

// The chosen sound loaded into slot 1 (Ctrl+Shift+1) sounds through the program's output from
// the sampler window's on-screen keyboard, from the computer's keys and from a MIDI keyboard:
// at C3 it plays the sound as it is, from its start, while the key is held.
TEST_F (AuditionOutput, ASoundLoadedIntoTheSamplerPlaysFromItsKeyboardTheComputerKeysAndMidi)
{
    ASSERT_NO_FATAL_FAILURE (startWithTheSoundChosen());
    ASSERT_NO_FATAL_FAILURE (pressUntil (juce::KeyPress ('1', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0),
                                         [&] { return content->getSamplerWindow() != nullptr; }));
    auto* player = QLAudioPlayer::getInstanceWithoutCreating();
    ASSERT_NE (player, nullptr);
    auto& sampler = player->getSampler();
    ASSERT_TRUE (qltest::waitUntil ([&] { return sampler.getSlot (0) != nullptr && sampler.getSlot (0)->getNumSounds() > 0; }));
    auto* samplerWindow = content->getSamplerWindow();
    ASSERT_NE (samplerWindow, nullptr);
    ASSERT_TRUE (qltest::waitUntil ([&] { return samplerWindow->isShowing(); }));
    auto* keyboard = apptest::findChild<juce::MidiKeyboardComponent> (*samplerWindow);
    ASSERT_NE (keyboard, nullptr);
    ASSERT_TRUE (qltest::waitUntil ([&] { return keyboard->isShowing() && keyboard->getWidth() > 0; }));

    // The sound as heard at C3: seconds 0 and 1 of the file, at their own pitch.
    auto expectTheSoundFromItsStart = [] (const std::vector<double>& heard, const char* how)
    {
        ASSERT_GE (heard.size(), 30u);
        EXPECT_EQ (secondOf (heard[2]), 0) << how << ": " << describe (heard);
        EXPECT_EQ (secondOf (heard[15]), 0) << how << ": " << describe (heard);
        EXPECT_EQ (secondOf (heard[25]), 1) << how << ": " << describe (heard);
        EXPECT_NEAR (heard[10], 200.0, 20.0) << how << ": " << describe (heard);
    };

    // Holding C3 on the on-screen keyboard.
    keyboard->setLowestVisibleKey (48);
    const auto key = keyboard->getRectangleForKey (60).getCentre().toInt();
    qltest::runMessageLoopFor (200);
    const auto beforeKey = recording.numFrames();
    apptest::mouseAt (*keyboard, key, false);
    apptest::mouseAt (*keyboard, key, true);
    const auto keyStart = waitForSound (beforeKey, 1.6);
    apptest::mouseAt (*keyboard, key, false);
    ASSERT_GE (keyStart, 0) << "C3 on the sampler's keyboard played nothing";
    expectTheSoundFromItsStart (windowFrequencies (recording.left (keyStart, (juce::int64) (1.6 * outputRate))), "on-screen keyboard");

    // A note ends when its key is let go: the output is quiet again, here from the frame returned.
    auto waitForQuiet = [&] (juce::int64 after)
    {
        juce::int64 quietFrom = -1;
        EXPECT_TRUE (qltest::waitUntil ([&]
        {
            const auto frames = recording.numFrames();
            if (frames < after + (juce::int64) outputRate)
                return false;
            const auto tail = windowFrequencies (recording.left (frames - (juce::int64) outputRate / 2, (juce::int64) outputRate / 2));
            quietFrom = frames;
            return std::all_of (tail.begin(), tail.end(), [] (double f) { return f == 0.0; });
        })) << "the note does not end when the key is let go";
        return quietFrom;
    };

    // The computer keys play the keyboard the click gave them to, JUCE's way: "a" is C4, so the
    // sound plays an octave up (seconds 0 and 1 at 400 and 800 Hz, half a second each).
    ASSERT_TRUE (keyboard->hasKeyboardFocus (false));
    const auto samplerWindowId = juce::String ((juce::uint64) (juce::pointer_sized_uint) samplerWindow->getPeer()->getNativeHandle());
    const auto quietForKeys = waitForQuiet (keyStart + (juce::int64) outputRate);
    // Pressed again while nothing sounds, as a user presses again a key a busy machine let pass.
    bool pressed = false;
    qltest::repeatUntil ([&]
    {
        if (pressed)
            qltest::runToolOrFail ({ "xdotool", "keyup", "--window", samplerWindowId, "a" });
        pressed = qltest::runToolOrFail ({ "xdotool", "keydown", "--window", samplerWindowId, "a" });
    },
    [&] { return recording.firstSounding (quietForKeys) >= 0; });
    const auto typedStart = waitForSound (quietForKeys, 1.0);
    qltest::runToolOrFail ({ "xdotool", "keyup", "--window", samplerWindowId, "a" });
    ASSERT_GE (typedStart, 0) << "the key \"a\" played nothing";
    const auto typed = windowFrequencies (recording.left (typedStart, (juce::int64) outputRate));
    EXPECT_NEAR (typed[5], 400.0, 40.0) << describe (typed);
    EXPECT_NEAR (typed[15], 800.0, 80.0) << describe (typed);

    // The same note as at first from the MIDI keyboard.
    const auto quietFrom = waitForQuiet (typedStart + (juce::int64) outputRate);
    ASSERT_TRUE (midi.send ("USB Keys", juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100)));
    const auto midiStart = waitForSound (quietFrom, 1.6);
    midi.send ("USB Keys", juce::MidiMessage::noteOff (1, 60));
    ASSERT_GE (midiStart, 0) << "C3 from the MIDI input played nothing";
    expectTheSoundFromItsStart (windowFrequencies (recording.left (midiStart, (juce::int64) (1.6 * outputRate))), "MIDI input");
}
