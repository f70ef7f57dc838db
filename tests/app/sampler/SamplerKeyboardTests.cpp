#include "../OutputRecording.h"
#include "../ProgramOnItsDisplay.h"

#include <dlfcn.h>

// The sampler window's on-screen keyboard played from the computer's keys, as a user holds one:
// the built program on a display of its own under a window manager, driven with xdotool, judged
// from what it played into the Null device's recording.
namespace
{
using namespace apptest::output;
using apptest::keepShot;
using apptest::ProgramOnItsDisplay;

/** The home: a library of the stepped sound, the Null output recording into "played.f32". */
void prepareSteppedHome (const juce::File& home)
{
    const auto sound = home.getChildFile ("Sounds/steps.wav");
    sound.getParentDirectory().createDirectory();
    ASSERT_TRUE (writeSteppedSound (sound));
    ASSERT_NO_FATAL_FAILURE (apptest::prepareHome (home, { sound }));
    apptest::setHomePreferences (home, [&home] (QLApplication& app)
    {
        app.setPreference ("testOutputDevice", "Null");
        app.setPreference ("testOutputRecording", home.getChildFile ("played.f32").getFullPathName());
    });
}

/** The X server's repeat of a held key: after `delay` ms, every `interval` ms. Through Xlib
    looked up at run time, so that no Xlib header (whose macros break the framework's) is here. */
bool setKeyRepeat (const juce::String& display, unsigned int delay, unsigned int interval)
{
    auto* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (x11 == nullptr)
        return false;
    using OpenDisplay = void* (*) (const char*);
    using SetRepeatRate = int (*) (void*, unsigned int, unsigned int, unsigned int);
    using CloseDisplay = int (*) (void*);
    auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (x11, "XOpenDisplay"));
    auto setRate = reinterpret_cast<SetRepeatRate> (dlsym (x11, "XkbSetAutoRepeatRate"));
    auto closeDisplay = reinterpret_cast<CloseDisplay> (dlsym (x11, "XCloseDisplay"));
    bool set = false;
    if (openDisplay != nullptr && setRate != nullptr && closeDisplay != nullptr)
        if (auto* connection = openDisplay (display.toRawUTF8()))
        {
            constexpr unsigned int coreKeyboard = 0x0100;   // XkbUseCoreKbd
            set = setRate (connection, coreKeyboard, delay, interval) != 0;
            closeDisplay (connection);
        }
    dlclose (x11);
    return set;
}

/** Per 50 ms window of the samples, the largest magnitude. */
std::vector<float> windowPeaks (const std::vector<float>& samples)
{
    std::vector<float> peaks;
    for (size_t start = 0; start + analysisWindow <= samples.size(); start += analysisWindow)
        peaks.push_back (std::abs (*std::max_element (samples.begin() + (long) start, samples.begin() + (long) (start + analysisWindow),
                                                      [] (float a, float b) { return std::abs (a) < std::abs (b); })));
    return peaks;
}
}

// The sound chosen in the list goes to slot 1 (Sampler > Load into Sampler Slot 1); a click
// gives the on-screen keyboard the keys, and "a" (C4, an octave up) is held for five and a half
// seconds as the X server repeats it: one note plays the sound on from its start, second after
// second, never starting again nor stacking a second voice, and it ends when the key is let go.
TEST (SamplerKeyboard, AHeldComputerKeyPlaysOneNoteUntilItIsLetGo)
{
    ProgramOnItsDisplay started (true, {}, prepareSteppedHome);
    ASSERT_TRUE (started.started) << started.program->outputText();
    // A keyboard set to repeat fast: many repeats within the test's seconds.
    ASSERT_TRUE (setKeyRepeat (started.xserver.display, 200, 5));
    const auto& home = started.home.get();
    const Recording recording { home.getChildFile ("played.f32") };

    started.xdotool ({ "windowactivate", "--sync", started.window });
    ASSERT_TRUE (started.chooseRow (136));
    const juce::String samplerTitle ("Quillon Sampler");
    ASSERT_TRUE (started.chooseMenuItem ({ 535, 8 }, { 605, 30 }, [&] { return started.menuIsOpen(); },
                                         [&] { return started.windowNamed (samplerTitle).isNotEmpty(); }))
        << "Sampler > Load into Sampler Slot 1 opens the sampler";
    const auto backup = home.getChildFile (".config/REVedoDuru/Ferrite/backup.fe88");
    ASSERT_TRUE (qltest::waitFor ([&] { return backup.existsAsFile(); }, qltest::waitMilliseconds)) << "the sound reached slot 1";
    const auto sampler = started.windowNamed (samplerTitle);
    const auto area = started.areaOf (sampler);

    // A click on the keyboard (along the window's foot) gives it the keys; whatever its own
    // short note played has died away before the key goes down. The key is held down through
    // the X server (as a keyboard does, not sent to the window), for five and a half seconds by
    // the recording's own clock; a press that came before the click took is made again.
    const juce::Point<int> key { 60, area.getHeight() - 12 };
    auto quietSince = [&] (juce::int64 frames)
    {
        const auto tail = recording.left (recording.numFrames() - frames, frames);
        return (juce::int64) tail.size() == frames
               && std::all_of (tail.begin(), tail.end(), [] (float s) { return std::abs (s) < 0.001f; });
    };
    juce::int64 before = 0, start = -1;
    const bool sounded = started.repeatUntil ([&]
    {
        started.xdotool ({ "keyup", "a" });
        started.clickAt (sampler, key);
        qltest::waitFor ([&] { return quietSince ((juce::int64) outputRate / 2); }, 10000);
        before = recording.numFrames();
        started.xdotool ({ "keydown", "a" });
        qltest::waitFor ([&] { return recording.firstSounding (before) >= 0; }, 5000);
    },
    [&] { return (start = recording.firstSounding (before)) >= 0; });
    const double heldSeconds = 5.5;
    const bool held = sounded && qltest::waitFor ([&]
    {
        return recording.numFrames() >= start + (juce::int64) (heldSeconds * outputRate);
    }, qltest::waitMilliseconds);
    started.xdotool ({ "keyup", "a" });
    keepShot (qltest::captureScreen (started.xserver.display), "sampler-key-held");
    ASSERT_TRUE (held) << "the held key played nothing";

    // 400, 800, 1200 ... Hz for half a second each: seconds 0 to 10 of the sound, in order, at
    // the level of one voice.
    const auto played = recording.left (start, (juce::int64) (heldSeconds * outputRate));
    const auto heard = windowFrequencies (played);
    const auto peaks = windowPeaks (played);
    ASSERT_GE (heard.size(), 108u);
    int second = 0;
    size_t restarted = 0, stacked = 0;
    for (size_t w = 1; w + 1 < heard.size(); ++w)
    {
        const int now = secondOf (heard[w] / 2.0);
        if (now < second && restarted == 0)
            restarted = w;
        if (peaks[w] >= 0.6f && stacked == 0)
            stacked = w;
        second = juce::jmax (second, now);
    }
    EXPECT_EQ (restarted, 0u) << "the note started again at window " << restarted << ": " << describe (heard);
    EXPECT_EQ (stacked, 0u) << "a second voice at window " << stacked << " (peak " << peaks[stacked] << ")";
    EXPECT_EQ (secondOf (heard[5] / 2.0), 0) << describe (heard);
    EXPECT_EQ (secondOf (heard[105] / 2.0), 10) << describe (heard);

    // Let go, it ends: the output is quiet again.
    EXPECT_TRUE (qltest::waitFor ([&] { return quietSince ((juce::int64) outputRate / 2); }, qltest::waitMilliseconds))
        << "the note does not end when the key is let go";
}
