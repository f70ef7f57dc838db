#include "../AuditionProgram.h"
#include "../ProgramOnItsDisplay.h"

#include "sampler/engine/processor/QLSamplerAudioProcessor.h"
#include "sampler/engine/slot/QLSynthesiser.h"
#include "sampler/pages/main/QLFerriteMainPage.h"
#include "sampler/pages/render/QLRenderHand.h"
#include "sampler/pages/slider/QLLookupSlider.h"
#include "sampler/pages/window/QLSamplerWindow.h"
#include "sampler/panels/base/QLOnOffButton.h"
#include "sampler/panels/effects/QLEffectPanel.h"
#include "sampler/panels/overview/QLSamplerFXHolder.h"
#include "sampler/panels/rack/QLSamplerLayerRack.h"

#include <map>

// A sampler preset keeps what the user set in every effect unit: each unit's switch and each of
// its controls set in the sampler window of the program, saved as a ".ferrite" preset, opened in
// a new process of the built program through its own window, and read back from both files by
// sqlite3 and protoc; and the two processes render the patch to the same sound.
namespace
{
using apptest::keepShot;
using apptest::ProgramOnItsDisplay;

/** The effect units the strip has a panel for, by the prefix of their parameters. */
const char* const unitPrefixes[] = { "field", "stpanner", "eq", "lhp", "pitch", "ringmod", "amplitude", "altflanger",
                                     "vibrato", "phaser", "be", "saturator", "crusher", "stcomp", "pp", "reverb", "limiter" };

/** The bytes behind a string of protoc's text format (its C escapes undone). */
juce::MemoryBlock protoTextBytes (const juce::String& text)
{
    juce::MemoryOutputStream bytes;
    const auto* c = text.toRawUTF8();
    while (*c != 0)
    {
        if (*c != '\\')
        {
            bytes.writeByte (*c++);
            continue;
        }
        ++c;
        if (*c >= '0' && *c <= '7')
        {
            int value = 0;
            for (int digits = 0; digits < 3 && *c >= '0' && *c <= '7'; ++digits)
                value = value * 8 + (*c++ - '0');
            bytes.writeByte ((char) value);
            continue;
        }
        const char escaped = *c++;
        bytes.writeByte (escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped == 'r' ? '\r' : escaped);
    }
    return bytes.getMemoryBlock();
}

/** The first slot's parameter tree of a sampler state: protoc decodes the message (from the
    file itself, or from a ".ferrite" preset's row as sqlite3 reads it) and the framework reads
    the tree from its zlib stream. */
juce::ValueTree firstSlotParameters (const juce::File& state, const qltest::TempFolder& work)
{
    auto message = state;
    if (state.hasFileExtension ("ferrite"))
    {
        juce::String hex;
        if (! qltest::runToolOrFail ({ "sqlite3", "-readonly", state.getFullPathName(), "select hex(data) from ferritepresets" }, &hex))
            return {};
        juce::MemoryBlock bytes;
        bytes.loadFromHexString (hex.trim());
        message = work.child ("preset.bin");
        if (! message.replaceWithData (bytes.getData(), bytes.getSize()))
            return {};
    }

    const auto schemas = juce::File (qltest::testPath ("source")).getChildFile ("../../src/sampler/presets/schemas");
    juce::String decoded;
    if (! qltest::runToolOrFail ({ "/bin/sh", "-c", "exec protoc --proto_path=\"$1\" --decode=SamplerPreset sampler.proto < \"$0\"",
                                   message.getFullPathName(), schemas.getFullPathName() }, &decoded))
        return {};
    const auto slot = decoded.fromFirstOccurrenceOf ("slots {", false, false);
    const auto escaped = slot.fromFirstOccurrenceOf ("params_tree: \"", false, false).upToFirstOccurrenceOf ("\"\n", false, false);
    const auto compressed = protoTextBytes (escaped);
    juce::MemoryInputStream in (compressed, false);
    juce::GZIPDecompressorInputStream inflated (in);
    return juce::ValueTree::readFromStream (inflated);
}

/** The renders written whole into a folder (a render is written under a hidden name first). */
juce::Array<juce::File> finishedRenders (const juce::File& folder)
{
    juce::Array<juce::File> renders;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*.wav"))
        if (! file.getFileName().startsWithChar ('.'))
            renders.add (file);
    return renders;
}

/** How much two sounds differ, as sox measures the peak of one minus the other (dB). */
double peakDifferenceDecibels (const juce::File& a, const juce::File& b)
{
    juce::String stats;
    qltest::runToolOrFail ({ "sox", "-m", "-v", "1", a.getFullPathName(), "-v", "-1", b.getFullPathName(), "-n", "stats" }, &stats);
    return stats.fromFirstOccurrenceOf ("Pk lev dB", false, false).trim().upToFirstOccurrenceOf (" ", false, false).getDoubleValue();
}

/** The home of the second process: an empty library, the Null output, renders into "renders". */
void prepareNextHome (const juce::File& home)
{
    ASSERT_NO_FATAL_FAILURE (apptest::prepareHome (home, {}));
    ASSERT_TRUE (home.getChildFile ("renders").createDirectory());
    apptest::setHomePreferences (home, [&home] (QLApplication& app)
    {
        app.setPreference ("testOutputDevice", "Null");
        app.ferritePrefs.setProperty ("xferPath", home.getChildFile ("renders").getFullPathName(), nullptr);
    });
}
}

TEST (SamplerPresetRoundTrip, EveryEffectUnitsSwitchAndControlsComeBackInANewProcessAndRenderTheSame)
{
    qltest::TempFolder kept;
    const auto preset = kept.child ("Round Trip.ferrite"), firstRender = kept.child ("first.wav");
    // The second process starts first, on a home of its own, and waits on its display while the
    // preset is made in this one.
    ProgramOnItsDisplay next (true, {}, prepareNextHome);
    ASSERT_TRUE (next.started) << next.program->outputText();

    std::map<juce::String, float> set;
    {
        // The program in this process on a device that never calls it back: no block of the
        // sampler runs while the window's controls are set and the preset is saved, as with a
        // sound card in use elsewhere.
        apptest::AuditionProgram first ("Null Manual");
        auto app = QLApplication::getInstance();
        const auto renders = first.output.child ("renders");
        ASSERT_TRUE (renders.createDirectory());
        app->ferritePrefs.setProperty ("xferPath", renders.getFullPathName(), nullptr);

        ASSERT_NO_FATAL_FAILURE (first.startWithTheSoundChosen());
        ASSERT_NO_FATAL_FAILURE (first.pressUntil (juce::KeyPress ('1', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0),
                                                   [&] { return first.content->getSamplerWindow() != nullptr; }));
        auto& sampler = QLAudioPlayer::getInstanceWithoutCreating()->getSampler();
        ASSERT_TRUE (qltest::waitUntil ([&] { return sampler.getSlot (0) != nullptr && sampler.getSlot (0)->getNumSounds() > 0; }));
        auto* samplerWindow = first.content->getSamplerWindow();
        ASSERT_TRUE (qltest::waitUntil ([&] { return samplerWindow->isShowing(); }));
        auto* page = apptest::findChild<QLFerriteMainPage> (*samplerWindow);
        ASSERT_NE (page, nullptr);
        auto* rack = dynamic_cast<QLSamplerLayerRack*> (page->getLayerPanel (0));
        ASSERT_NE (rack, nullptr);
        ASSERT_TRUE (qltest::waitUntil ([&] { return rack->isShowing() && rack->getFxHolder()->isShowing(); }));
        auto& strip = rack->getFxHolder()->getViewport();

        // Every unit, brought into view by a sideways swipe over the strip's scroll bar (over the
        // panels it would turn a knob): switched on with a click on its power button, each knob
        // turned by a drag, the chopper's shape chosen with the wheel. What each control then
        // shows is what the preset must keep (normalised).
        for (auto* prefix : unitPrefixes)
        {
            SCOPED_TRACE (prefix);
            auto* panel = dynamic_cast<QLEffectPanel*> (rack->findEffectPanel (prefix));
            ASSERT_NE (panel, nullptr);
            auto inView = [&]
            {
                const auto view = strip.getScreenBounds(), shown = panel->getScreenBounds();
                return shown.getX() >= view.getX() && shown.getRight() <= view.getRight();
            };
            ASSERT_TRUE (qltest::waitUntil ([&]
            {
                if (! inView())
                {
                    const bool right = panel->getScreenBounds().getRight() > strip.getScreenBounds().getRight();
                    auto& bar = strip.getHorizontalScrollBar();
                    apptest::wheelAt (bar, bar.getLocalBounds().getCentre(), right ? -0.1f : 0.1f, 0.0f);
                    qltest::runMessageLoopFor (50);
                }
                return inView();
            })) << "a swipe brings the panel into view: " << strip.getScreenBounds().toString() << " " << panel->getScreenBounds().toString();

            auto* power = panel->getPowerButton();
            ASSERT_TRUE (qltest::waitUntil ([&]
            {
                if (! power->getToggleState())
                    apptest::clickAt (*power, { 7, power->getHeight() / 2 });
                return power->getToggleState();
            })) << "the power button switches the unit on";
            set[power->getName()] = 1.0f;

            for (const auto& label : panel->getKnobLabels())
            {
                auto* slider = dynamic_cast<juce::Slider*> (label.xControl);
                ASSERT_NE (slider, nullptr) << label.text;
                const auto before = slider->getValue();
                const auto centre = slider->getLocalBounds().getCentre();
                if (auto* shape = dynamic_cast<QLSimpleLookupSlider*> (slider))
                {
                    ASSERT_TRUE (qltest::waitUntil ([&]
                    {
                        apptest::wheelAt (*shape, centre, 0.0f, 0.5f);
                        qltest::runMessageLoopFor (50);
                        return shape->getValue() != before;
                    })) << label.text << " is chosen with the wheel";
                }
                else
                {
                    // Up, unless the knob already stands near its top; a knob of two steps (a
                    // switch) takes a longer drag, made when a short one did not turn it.
                    int distance = 30;
                    ASSERT_TRUE (qltest::waitUntil ([&]
                    {
                        const int rise = before > slider->proportionOfLengthToValue (0.8) ? distance : -distance;
                        apptest::dragAcross (*slider, centre, centre.translated (0, rise));
                        distance = juce::jmin (distance * 2, 240);
                        return slider->getValue() != before;
                    })) << label.text << " turns";
                }
                set[slider->getName()] = (float) slider->getValue();
            }
        }
        ASSERT_GE (set.size(), 75u);

        // File > Save As Preset (Patch & Samples), into the sampler's library folder.
        const auto library = juce::File (app->ferritePrefs.getProperty ("libraryPath").toString());
        const auto saved = library.getChildFile (preset.getFileName());
        first.chooser.setAnswer ({ saved });
        ASSERT_TRUE (page->getCommandManager().invokeDirectly (16431, false));
        ASSERT_TRUE (qltest::waitUntil ([&] { return saved.existsAsFile() && ! saved.getSiblingFile (saved.getFileName() + "-journal").exists(); }));
        ASSERT_TRUE (saved.copyFileTo (preset));

        // The patch rendered in this process: a press on RENDER.
        auto& render = page->getRenderHand();
        apptest::mouseAt (render, render.getLocalBounds().getCentre(), false);
        apptest::mouseAt (render, render.getLocalBounds().getCentre(), true);
        apptest::mouseAt (render, render.getLocalBounds().getCentre(), false);
        juce::Array<juce::File> rendered;
        ASSERT_TRUE (qltest::waitUntil ([&] { return (rendered = finishedRenders (renders)).size() == 1; }));
        ASSERT_TRUE (rendered[0].copyFileTo (firstRender));
    }

    // What the preset holds, as sqlite3 and protoc read it: every value the controls showed.
    const auto saved = firstSlotParameters (preset, kept);
    ASSERT_TRUE (saved.isValid()) << "protoc and the framework read the preset's first slot";
    for (const auto& [id, value] : set)
    {
        ASSERT_TRUE (saved.hasProperty (id)) << id;
        EXPECT_FLOAT_EQ ((float) (double) saved[id], value) << id << " as saved";
    }

    // The other process of the built program: the sampler window from the toolbar, the preset
    // from File > Open Patch / Preset and its chooser, the patch rendered with RENDER, then Quit.
    const auto& display = next.xserver.display;
    const juce::String samplerTitle ("Quillon Sampler"), chooserTitle ("Please choose a preset");
    next.xdotool ({ "windowactivate", "--sync", next.window });
    ASSERT_TRUE (next.openWindowWith ({ 645, 45 }, samplerTitle)) << "the toolbar's Sampler opens the sampler";
    const auto samplerWindow = next.windowNamed (samplerTitle);
    keepShot (qltest::captureScreen (display), "round-trip-2-sampler");

    ASSERT_TRUE (next.chooseMenuItemOf (samplerWindow, { 16, 9 }, { 79, 56 }, [&] { return next.menuIsOpen(); },
                                        [&] { return next.windowNamed (chooserTitle).isNotEmpty(); }))
        << "File > Open Patch / Preset asks for the file";
    keepShot (qltest::captureScreen (display), "round-trip-3-chooser");
    const auto log = next.home.child (".config/Quillon/QuillonLog.txt");
    ASSERT_TRUE (next.answerChooser (chooserTitle, preset));
    ASSERT_TRUE (qltest::waitFor ([&] { return log.loadFileAsString().contains ("setStateInformation:"); }, qltest::waitMilliseconds))
        << "the preset is opened";
    keepShot (qltest::captureScreen (display), "round-trip-4-opened");

    // RENDER, pressed: the patch as this process plays it.
    const auto renders = next.home.child ("renders");
    juce::Array<juce::File> rendered;
    ASSERT_TRUE (next.clickAt (samplerWindow, { 515, 37 }, [&]
    {
        rendered = finishedRenders (renders);
        return rendered.size() == 1;
    })) << "RENDER renders the patch";

    // Quillon > Quit: the quit leaves the sampler's state as it held it.
    const auto mainArea = next.windowArea();
    next.xdotool ({ "windowactivate", "--sync", next.window });
    ASSERT_TRUE (next.chooseMenuItem ({ 26, 8 }, { 40, 299 }, [&] { return next.menuIsOpen(); },
                                      [&] { return next.program->waitForExit (200) == 0; }))
        << next.program->outputText();
    const auto last = next.home.child (".config/REVedoDuru/Ferrite/lastrackstate.fe88");
    ASSERT_TRUE (last.existsAsFile());

    // The state the other process held after opening the preset, playing and rendering it, as
    // protoc reads it: every value of every unit as saved here.
    const auto loaded = firstSlotParameters (last, kept);
    ASSERT_TRUE (loaded.isValid());
    for (int i = 0; i < saved.getNumProperties(); ++i)
    {
        const auto id = saved.getPropertyName (i).toString();
        const auto unit = id.upToFirstOccurrenceOf ("_", false, false);
        if (std::find (std::begin (unitPrefixes), std::end (unitPrefixes), unit) == std::end (unitPrefixes))
            continue;
        ASSERT_TRUE (loaded.hasProperty (id)) << id;
        EXPECT_EQ ((double) loaded[id], (double) saved[id]) << id << " after the preset was opened in a new process";
    }

    // And it sounds the same: sox finds the two renders alike to the last bit of 24.
    juce::String length;
    ASSERT_TRUE (qltest::runToolOrFail ({ "soxi", "-s", firstRender.getFullPathName() }, &length));
    juce::String otherLength;
    ASSERT_TRUE (qltest::runToolOrFail ({ "soxi", "-s", rendered[0].getFullPathName() }, &otherLength));
    EXPECT_EQ (otherLength.trim(), length.trim());
    EXPECT_GT (length.getIntValue(), 5 * 48000) << "the render holds the sound";
    EXPECT_LT (peakDifferenceDecibels (firstRender, rendered[0]), -130.0);
}
