/*
 * Checks the seventeen effect panels against a real sampler processor: which parameter each
 * control sends, where it stands, what the panel paints and how the meters and the shape drawing
 * follow their values. The panels share the layer holder of slot 3, and their edits wait as
 * records on its control queue until a test drains them. A new panel also posts its start values,
 * so a test that counts records has to settle the fixture first. Painting is checked on images,
 * either of one panel without its children or of all panels together.
 */
#include "../SamplerWidgetTestSupport.h"
#include "../engine/processor/SamplerProcessorTestSupport.h"

#include "app/branding/QLCustomization.h"
#include "platform/flex/QLFlexNode.h"
#include "sampler/engine/effectbase/QLSamplerProcessor.h"
#include "sampler/engine/slot/QLLayerParameterHolder.h"
#include "sampler/engine/slot/QLSamplerControlQueue.h"
#include "sampler/pages/theme/QLDefaultLookAndFeel.h"
#include "sampler/pages/slider/QLLookupSlider.h"
#include "sampler/pages/slider/QLSamplerSlider.h"
#include "sampler/panels/base/QLOnOffButton.h"
#include "sampler/panels/base/QLVUMeterComponent.h"
#include "sampler/panels/effects/modulation/QLAmplitudeModComponent.h"
#include "sampler/panels/effects/distortion/QLBassEnhancerComponent.h"
#include "sampler/panels/effects/distortion/QLDegradeComponent.h"
#include "sampler/panels/effects/filters/QLEQComponent.h"
#include "sampler/panels/effects/modulation/QLFlangerComponent.h"
#include "sampler/panels/effects/filters/QLHiLowPassComponent.h"
#include "sampler/panels/effects/dynamics/QLLimiterComponent.h"
#include "sampler/panels/effects/modulation/QLPhaserComponent.h"
#include "sampler/panels/effects/spatial/QLPingPongComponent.h"
#include "sampler/panels/effects/modulation/QLPitchShifterComponent.h"
#include "sampler/panels/effects/spatial/QLReverbComponent.h"
#include "sampler/panels/effects/modulation/QLRingModComponent.h"
#include "sampler/panels/effects/dynamics/QLSTCompressorComponent.h"
#include "sampler/panels/effects/distortion/QLSaturatorComponent.h"
#include "sampler/panels/effects/spatial/QLStereoFieldComponent.h"
#include "sampler/panels/effects/spatial/QLStereoPannerComponent.h"
#include "sampler/panels/effects/modulation/QLVibratoComponent.h"

#include <functional>
#include <vector>

namespace
{
using Record = QLSamplerControlQueue::Record;

/** The sampler's processor with its eight slots; the panels edit the layer of slot 3. */
struct EffectPanelFixture : qlsamplerprocessortest::SamplerFixture
{
    // The base class is constructed first, so the processor already exists when the holder is
    // taken from it. The records are later expected to carry this slot number, 3.
    EffectPanelFixture() : holder (processor->getSlot (3)->getHolder())
    {
        // As while a device plays: what the panels send waits on the queue for the next block.
        processor->getControlQueue()->setConsumerRunning (true);
    }

    /** The records waiting on the control queue, read as the drain reads them. */
    std::vector<Record> drainRecords()
    {
        // Draining empties the queue, so each call returns just what was sent since the previous
        // one. Tests rely on this when they expect exactly one record after one edit.
        std::vector<Record> records;
        holder.getControlQueue().drain ([&records] (const Record& r) { records.push_back (r); });
        return records;
    }

    /** Lets a new panel's knobs announce their start values, then forgets them. */
    void settle()
    {
        // The order matters: the start values are sent by posted messages, so draining first would
        // leave them to turn up among the records of the next edit.
        qltest::deliverPostedMessages();
        drainRecords();
    }

    // Refers to an object reached through the processor's slot, so it is valid only as long as the
    // processor is.
    QLLayerParameterHolder& holder;
};

// One labelled control as the panel should show it. labelOffset is counted from the control's left
// edge and may be negative: -5 starts the text 5 pixels to the left of the knob. A case that gives
// no size expects a 40 by 40 knob.
struct KnobCase
{
    const char* label;
    const char* parameterId;
    int labelOffset;
    int width = 40, height = 40;
};

// What one panel is expected to be. unbound lists parameter ids for which the panel must have no
// control; laidOutAtWidth says that the layout root takes a new width when the panel is widened;
// movesWhenWidened names the one control that shifts then, or is null when all stay.
struct PanelCase
{
    std::function<std::unique_ptr<QLEffectPanel> (QLLayerParameterHolder&)> make;
    const char* prefix;
    const char* title;
    int titleWidth, width, height;
    std::vector<KnobCase> knobs;
    std::vector<const char*> unbound;
    bool laidOutAtWidth;
    const char* movesWhenWidened = nullptr;
};

// Turns a panel type into a function with one common signature, so that unrelated constructors fit
// into a single table. The lambda returns a pointer to Panel, which std::function converts to a
// pointer to the base class.
template <class Panel>
std::function<std::unique_ptr<QLEffectPanel> (QLLayerParameterHolder&)> maker()
{
    return [] (QLLayerParameterHolder& h) { return std::make_unique<Panel> (h); };
}

// The order of the rows and of the knobs is part of the test. The compressor has to stay second
// and the reverb last, because they are later picked as panels[1] and panels.back(). Knobs are
// listed from left to right, as they are compared by index and their x has to grow. The table is
// built once, at the first call.
const std::vector<PanelCase>& panelCases()
{
    static const std::vector<PanelCase> cases {
        { maker<QLLimiterComponent>(), "limiter", "LIMITER", 65, 220, 100,
          { { "IN", "limiter_in", 16 }, { "THRESH", "limiter_limit", 2 }, { "OUT", "limiter_out", 11 },
            { "ATTACK", "limiter_attack", 0 }, { "RELEASE", "limiter_release", 0 } }, {}, false },
        { maker<QLSTCompressorComponent>(), "stcomp", "COMPRESSOR", 102, 285, 100,
          { { "ATTACK", "stcomp_attack", -2, 32, 32 }, { "RELEASE", "stcomp_release", -2, 32, 32 },
            { "THRESH", "stcomp_threshold", 3 }, { "RATIO", "stcomp_ratio", 5 }, { "KNEE", "stcomp_knee", 3, 32, 32 },
            { "MAKEUP", "stcomp_makeup", 3 } }, {}, false },
        { maker<QLBassEnhancerComponent>(), "be", "BASS ENHANCER", 112, 170, 100,
          { { "FREQ", "be_freq", 8 }, { "DRIVE", "be_drive", 8 }, { "AMOUNT", "be_amount", 4 }, { "OUT", "be_out", 12 } },
          {}, true },
        { maker<QLDegradeComponent>(), "crusher", "DOWNGRADE", 88, 175, 100,
          { { "AMOUNT", "crusher_amount", 0 }, { "BIT DEPTH", "crusher_depth", -2 }, { "LP FILTER", "crusher_postfilter", -2 } },
          {}, true, "crusher_postfilter" },
        { maker<QLSaturatorComponent>(), "saturator", "SATURATOR", 90, 130, 100, { { "AMOUNT", "saturator_amount", 0 } }, {}, false },
        { maker<QLEQComponent>(), "eq", "EQ", 39, 400, 100,
          { { "IN GAIN", "eq_levelin", -5, 30, 25 }, { "BASS", "eq_low", 7 }, { "LOW FREQ", "eq_freqlow", -7, 32, 32 },
            { "MID", "eq_mid", 11 }, { "MID FREQ", "eq_freqhigh", -7, 32, 32 }, { "TREBLE", "eq_high", 3 },
            { "OUT GAIN", "eq_output", -8, 65, 25 } }, {}, false },
        { maker<QLHiLowPassComponent>(), "lhp", "LOW HIGH PASS", 114, 150, 100,
          { { "HPF FREQ", "lhp_freqhigh", -5 }, { "LPF FREQ", "lhp_freqlow", 0 } }, {}, false },
        { maker<QLAmplitudeModComponent>(), "amplitude", "CHOPPER", 74, 250, 100,
          { { "RATE", "amplitude_rate", 7 }, { "DEPTH", "amplitude_depth", 4 }, { "SHAPE", "amplitude_shape", 27, 80, 20 },
            { "SMOOTH", "amplitude_smooth", 2 } }, {}, false },
        { maker<QLFlangerComponent>(), "altflanger", "FLANGER", 74, 250, 100,
          { { "DELAY", "altflanger_delay", 2 }, { "DEPTH", "altflanger_depth", 3 }, { "RATE", "altflanger_speed", 6 },
            { "FB", "altflanger_fb", 11 }, { "MIX", "altflanger_mix", 8 }, { "LFO", "altflanger_lfo", 8 } },
          { "altflanger_offset" }, false },
        { maker<QLPhaserComponent>(), "phaser", "PHASER", 74, 210, 100,
          { { "RATE", "phaser_rate", 7 }, { "MIN", "phaser_min", 10 }, { "MAX", "phaser_max", 10 },
            { "FB", "phaser_feedback", 13 }, { "WET", "phaser_wet", 11 } }, {}, false },
        { maker<QLRingModComponent>(), "ringmod", "RING MOD", 74, 110, 100,
          { { "FREQ", "ringmod_freq", 8 }, { "DEPTH", "ringmod_depth", 5 } }, {}, false },
        { maker<QLVibratoComponent>(), "vibrato", "VIBRATO", 74, 110, 100,
          { { "FREQ", "vibrato_freq", 5 }, { "DEPTH", "vibrato_depth", 3 } }, {}, false },
        { maker<QLPitchShifterComponent>(), "pitch", "SHIFTER", 65, 140, 100,
          { { "AMOUNT", "pitch_pitch", 0 }, { "DRY", "pitch_dry", 11 }, { "WET", "pitch_wet", 11 } },
          { "pitch_overlap", "pitch_window" }, false },
        { maker<QLStereoFieldComponent>(), "field", "STEREO FIELD", 95, 200, 100,
          { { "ROTATE", "field_rotate", 3 }, { "WIDTH", "field_width", 3 }, { "CENTER", "field_center", 3 },
            { "LEFT/RIGHT", "field_leftright", -6 } }, {}, true },
        { maker<QLStereoPannerComponent>(), "stpanner", "STEREO PANNER", 108, 145, 100,
          { { "VOLUME", "stpanner_volume", 0 }, { "PAN", "stpanner_pan", 11 } }, { "stpanner_panlaw" }, true },
        { maker<QLPingPongComponent>(), "pp", "SHUFFLER", 74, 110, 100,
          { { "FREQ", "pp_freq", 8 }, { "WIDTH", "pp_width", 5 } }, {}, false },
        { maker<QLReverbComponent>(), "reverb", "REVERB", 60, 205, 100,
          { { "SIZE", "reverb_size", 8 }, { "DAMPING", "reverb_damping", 0 }, { "WIDTH", "reverb_width", 10 },
            { "DRY", "reverb_dry", 10 }, { "WET", "reverb_wet", 10 } }, { "reverb_freeze" }, false },
    };
    return cases;
}

// Looks at the direct children and compares names, without asking the panel's own lists. It
// therefore also finds a control that was added to the panel but not filed as a slider. Gives null
// when no child has the name.
juce::Component* findChildNamed (juce::Component& panel, const juce::String& name)
{
    for (auto* child : panel.getChildren())
        if (child->getName() == name)
            return child;
    return nullptr;
}

// Each panel is built, checked, widened and set back to its natural size, then kept alive in the
// strip so that all of them can be painted together at the end. They all edit the same holder, so
// the records are drained after each edit to keep one control's record apart from the next.
TEST (QLEffectPanels, EveryPanelBindsItsParametersTitleSizeAndLayout)
{
    EffectPanelFixture fixture;
    const auto customization = QLCustomization::getInstance();   // held, so the path stays for the panels
    if (customization->getPath ("power").isEmpty())
    {
        // The program's resources give the symbol; a ring with a bar stands in for the picture.
        juce::Path power;
        // JUCE measures the angles clockwise from the top, so the ring is open by 0.6 radians on
        // either side of twelve o'clock. The bar, from x 13 to 17, stands in that gap, centred on
        // the ring's x of 15.
        power.addCentredArc (15.0f, 17.0f, 11.0f, 11.0f, 0.0f, 0.6f, juce::MathConstants<float>::twoPi - 0.6f, true);
        juce::Path symbol;
        juce::PathStrokeType (4.0f).createStrokedPath (symbol, power);
        symbol.addRectangle (13.0f, 2.0f, 4.0f, 14.0f);
        customization->addPath ("power", symbol);
    }
    juce::Component strip;
    strip.setLookAndFeel (&QLDefaultLookAndFeel::getInstance());
    std::vector<std::unique_ptr<QLEffectPanel>> panels;
    int stripWidth = 0;

    for (const auto& c : panelCases())
    {
        SCOPED_TRACE (c.prefix);
        auto panel = c.make (fixture.holder);
        fixture.settle();

        EXPECT_EQ (panel->getComponentID(), c.prefix);
        EXPECT_EQ (panel->getTitle(), c.title);
        EXPECT_EQ (panel->getTitleWidth(), c.titleWidth);
        EXPECT_EQ (panel->getWidth(), c.width);
        EXPECT_EQ (panel->getHeight(), c.height);

        // The power button is the effect's on parameter: on sends 1, off 0.
        auto* power = panel->getPowerButton();
        ASSERT_NE (power, nullptr);
        // The button's name is also its parameter id, for example "limiter_on"; the hash of that
        // name is what the record carries.
        EXPECT_EQ (power->getName(), juce::String (c.prefix) + "_on");
        EXPECT_EQ (panel->findButton (power->getName()), power);
        // A button notifies only when its state changes. Two records therefore also show that the
        // effect started switched off, and the panel is left off for the steps that follow.
        power->setToggleState (true, juce::sendNotificationSync);
        power->setToggleState (false, juce::sendNotificationSync);
        auto records = fixture.drainRecords();
        ASSERT_EQ (records.size(), 2u);
        EXPECT_EQ (records[0].idHash, power->getName().hashCode());
        EXPECT_EQ (records[0].value, 1.0f);
        EXPECT_EQ (records[1].value, 0.0f);

        // Every label names the control it is painted under, left to right; each control sends
        // exactly its own parameter, on the layer's holder.
        const auto& labels = panel->getKnobLabels();
        ASSERT_EQ (labels.size(), c.knobs.size());
        // Starting at -1 lets the first control stand at x 0.
        int lastX = -1;
        for (size_t i = 0; i < labels.size(); ++i)
        {
            const auto& expected = c.knobs[i];
            SCOPED_TRACE (expected.label);
            EXPECT_EQ (labels[i].text, expected.label);
            EXPECT_EQ (labels[i].xOffset, expected.labelOffset);
            auto* slider = dynamic_cast<juce::Slider*> (labels[i].xControl);
            ASSERT_NE (slider, nullptr);
            EXPECT_EQ (slider->getName(), expected.parameterId);
            // Knobs are filed as sampler sliders, the chopper's shape selector as a plain slider.
            if (auto* knob = panel->findSamplerSlider (expected.parameterId))
                EXPECT_EQ (static_cast<juce::Slider*> (knob), slider);
            else
                EXPECT_EQ (panel->findSlider (expected.parameterId), slider);
            EXPECT_EQ (slider->getParentComponent(), panel.get());
            EXPECT_EQ (slider->getWidth(), expected.width);
            EXPECT_EQ (slider->getHeight(), expected.height);
            EXPECT_GT (slider->getX(), lastX);
            lastX = slider->getX();

            // Picks a value on the other side of the middle, so that it differs from the present
            // one: 0.6 goes to 0.25, and 0.5 goes to 0.75. Setting a slider to the value it
            // already has would send nothing, and the count below would be 0.
            const double moved = slider->getValue() > 0.5 ? 0.25 : 0.75;
            slider->setValue (moved, juce::sendNotificationSync);
            records = fixture.drainRecords();
            ASSERT_EQ (records.size(), 1u);
            EXPECT_EQ (records[0].slot, 3);
            EXPECT_EQ (records[0].idHash, juce::String (expected.parameterId).hashCode());
            // Compared with what the slider now holds and not with the requested number, so a
            // slider that snaps to steps can still match its record.
            EXPECT_FLOAT_EQ (records[0].value, (float) slider->getValue());
        }
        for (auto* id : c.unbound)
        {
            EXPECT_EQ (findChildNamed (*panel, id), nullptr) << id;
            EXPECT_EQ (panel->findSamplerSlider (id), nullptr) << id;
            EXPECT_EQ (panel->findSlider (id), nullptr) << id;
        }
        // Every expected control was found above, so equal totals mean that the panel has filed no
        // further slider.
        EXPECT_EQ (panel->getSamplerSliders().size() + panel->getSliders().size(), c.knobs.size());

        // Widening: a tree laid out at the panel's width takes the new width, the others keep
        // their natural layout, and only a control behind a growing filler moves.
        std::vector<juce::Rectangle<int>> before;
        for (auto& label : labels)
            before.push_back (label.xControl->getBounds());
        const auto powerBounds = power->getBounds();
        // 60 pixels more than the natural width. In the downgrade panel, 175 becomes 235 and the
        // "crusher_postfilter" knob has to move by the full 60, while its other two knobs and the
        // power button stay where they were.
        panel->setSize (c.width + 60, c.height);
        EXPECT_EQ (panel->getHeight(), c.height);
        if (c.laidOutAtWidth)
            EXPECT_EQ ((int) panel->getLayoutRoot()->getLayoutWidth(), c.width + 60);
        for (size_t i = 0; i < labels.size(); ++i)
        {
            const bool moves = c.movesWhenWidened != nullptr && labels[i].xControl->getName() == c.movesWhenWidened;
            EXPECT_EQ (labels[i].xControl->getBounds(), moves ? before[i].translated (60, 0) : before[i])
                << labels[i].text;
        }
        EXPECT_EQ (power->getBounds(), powerBounds);
        // Back to the natural width, because the rows further down are arranged by the panels'
        // current widths.
        panel->setSize (c.width, c.height);

        panel->setTopLeftPosition (stripWidth, 0);
        stripWidth += c.width + 4;
        strip.addAndMakeVisible (panel.get());
        // Moving the pointer does not move the panel, so the strip's link to its child remains
        // valid. The strip does not own the panels; this vector does.
        panels.push_back (std::move (panel));
    }

    // The reverb's filler takes no width: its five knobs stand side by side; its power button
    // stretches across the 80-pixel header.
    auto& reverb = *panels.back();
    const auto& reverbLabels = reverb.getKnobLabels();
    EXPECT_EQ (reverbLabels[2].xControl->getRight(), reverbLabels[3].xControl->getX());
    EXPECT_EQ (reverb.getPowerButton()->getWidth(), 78);

    // All seventeen in rows, some switched on, as the rack shows them.
    int x = 0, y = 0;
    for (auto& panel : panels)
    {
        // Starts a new row when the panel would pass x 1300. The first five end at 996 and the
        // next would start at 1000, so the equalizer, 400 wide, goes to y 105. The ring modulator
        // would end at 1390 and opens the third row at y 210, which makes the strip 310 high.
        if (x + panel->getWidth() > 1300)
            x = 0, y += 105;
        panel->setTopLeftPosition (x, y);
        x += panel->getWidth() + 4;
    }
    strip.setSize (1300, y + 100);
    // Written straight into the values that the panels' meters read, so no audio has to be
    // processed. Output 8 belongs to the limiter and output 12 to the compressor.
    fixture.holder.getProcessor ("limiter")->getMeterValues()[8] = 0.7f;
    fixture.holder.getProcessor ("stcomp")->getMeterValues()[12] = 0.5f;
    for (auto* prefix : { "limiter", "stcomp", "eq", "amplitude", "reverb", "field" })
        for (auto& panel : panels)
            if (panel->getComponentID() == prefix)
                panel->getPowerButton()->setToggleState (true, juce::dontSendNotification);
    // The meter is filled by a timer, so the picture has to wait for a reading. The compressor,
    // second in the table, stands for both metered panels.
    ASSERT_TRUE (qltest::waitUntil ([&] { return panels[1]->getPowerButton()->getToggleState()
                                                   && dynamic_cast<QLMeteredEffectPanel&> (*panels[1]).getMeter()->getLevel() == 0.5f; }));
    const auto shot = qlsamplertest::snapshot (strip, "effect-panels");
    // A 3 by 3 patch near the lower right corner, clear of knobs and labels, has to show the panel
    // background. For the reverb, 205 wide, it starts 201 pixels from its left edge.
    for (auto& panel : panels)
        EXPECT_TRUE (qlsamplertest::areaHolds (shot, { panel->getX() + panel->getWidth() - 4, panel->getY() + 90, 3, 3 },
                                               juce::Colour (0xff373b48)))
            << panel->getComponentID();

    // The strip lets go of the panels and of the shared look and feel before the panels are
    // deleted, so neither side is left pointing at the other.
    for (auto& panel : panels)
        strip.removeChildComponent (panel.get());
    strip.setLookAndFeel (nullptr);
    panels.clear();
    fixture.drainRecords();
}

/** What the panel paints itself, without its children. */
juce::Image paintPanelOnly (QLEffectPanel& panel)
{
    // The image starts out transparent, so a pixel the panel leaves unpainted has red 0 and does
    // not count as ink.
    juce::Image image (juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true);
    juce::Graphics g (image);
    panel.paint (g);
    return image;
}

/** The ink box of the pixels brighter than the background within the area (empty when none). */
juce::Rectangle<int> inkWithin (const juce::Image& image, juce::Rectangle<int> area)
{
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getRed() > 0x70)
                left = juce::jmin (left, x), right = juce::jmax (right, x), top = juce::jmin (top, y), bottom = juce::jmax (bottom, y);
    // The edges found are inclusive while a rectangle's right and bottom are not, hence the + 1: a
    // single pixel at (5, 7) gives a box of 1 by 1.
    return left == INT_MAX ? juce::Rectangle<int>() : juce::Rectangle<int>::leftTopRightBottom (left, top, right + 1, bottom + 1);
}

TEST (QLEffectPanels, PaintBackgroundTitleBoxAndLabelsUnderTheKnobs)
{
    EffectPanelFixture fixture;
    QLReverbComponent reverb (fixture.holder);
    QLRingModComponent ringModulator (fixture.holder);
    QLStereoFieldComponent field (fixture.holder);

    const auto image = paintPanelOnly (reverb);
    const juce::Colour background (0xff373b48), box (0xff252626);
    EXPECT_EQ (image.getPixelAt (200, 60), background);
    EXPECT_EQ (image.getPixelAt (100, 0), juce::Colour (0xff52586c));      // the top line at y 0.5
    EXPECT_EQ (image.getPixelAt (100, 99), background);                    // the bottom line
    // The title box (0.5, 4.5, 60 + 25, 20): filled, stroked black, the title from x 31.
    EXPECT_EQ (image.getPixelAt (10, 14), box);
    // The frame runs along half pixels, so its lines fill whole ones: x 0.5 is column 0 and x 85.5
    // is column 85, with background again at 86. In the same way its rows are 4 and 24.
    EXPECT_EQ (image.getPixelAt (0, 14), juce::Colours::black);
    EXPECT_EQ (image.getPixelAt (85, 8), juce::Colours::black);
    EXPECT_EQ (image.getPixelAt (86, 8), background);
    EXPECT_EQ (image.getPixelAt (40, 4), juce::Colours::black);
    EXPECT_EQ (image.getPixelAt (40, 24), juce::Colours::black);
    // Searches inside the frame, columns 1 to 84 and rows 5 to 23. The power button is a child and
    // is not painted here, so the title is the only ink.
    const auto title = inkWithin (image, { 1, 5, 84, 19 });
    ASSERT_FALSE (title.isEmpty());
    EXPECT_GE (title.getX(), 31);
    EXPECT_LE (title.getX(), 33);
    EXPECT_LE (title.getBottom(), 21);                                    // on the baseline y 20
    EXPECT_TRUE (qlsamplertest::areaHolds (image, title, juce::Colour (0xffafb1c2), 3));

    // A label's ink starts at the knob's left edge plus its offset, at the knob's bottom edge
    // (on a panel whose labels keep apart, so that each letter found is the label's own).
    const auto ringImage = paintPanelOnly (ringModulator);
    for (const auto& label : ringModulator.getKnobLabels())
    {
        SCOPED_TRACE (label.text);
        const auto knob = label.xControl->getBounds();
        // The first letter's column only: a neighbour's label may reach close to this one.
        const int x = knob.getX() + label.xOffset;
        // The strip is 8 pixels wide and starts 2 before the expected x, enough to see the text
        // start slightly early. It also starts 3 rows above the knob's bottom edge, so a label set
        // too high would be noticed.
        const auto ink = inkWithin (ringImage, { x - 2, knob.getBottom() - 3, 8, 20 });
        ASSERT_FALSE (ink.isEmpty());
        EXPECT_NEAR (ink.getX(), x, 1);
        EXPECT_NEAR (ink.getY(), knob.getBottom(), 1);
        EXPECT_TRUE (qlsamplertest::areaHolds (ringImage, { x, knob.getBottom(), 30, 14 }, juce::Colour (0xffd3d3d3), 6));
    }

    // The stereo field sets its labels on a baseline 10 pixels below the knobs.
    const auto fieldImage = paintPanelOnly (field);
    {
        const auto& label = field.getKnobLabels().front();
        const auto knob = label.xControl->getBounds();
        const int x = knob.getX() + label.xOffset;
        const auto ink = inkWithin (fieldImage, { x - 2, knob.getBottom() - 3, 8, 20 });
        ASSERT_FALSE (ink.isEmpty());
        EXPECT_NEAR (ink.getX(), x, 2);
        // This label is placed by its baseline, so it is the bottom of the ink that is measured,
        // not the top as for the ring modulator.
        EXPECT_NEAR (ink.getBottom(), knob.getBottom() + 10, 1);
        EXPECT_GE (ink.getY(), knob.getBottom());   // Oswald's capitals reach up to the knob's edge
    }
}

// Takes the first point of each path element. For moves and straight lines that is the end point,
// which suits the shapes compared here; a curve would give its first control point instead.
std::vector<juce::Point<float>> pathPoints (const juce::Path& path)
{
    std::vector<juce::Point<float>> points;
    for (juce::Path::Iterator i (path); i.next();)
        points.push_back ({ i.x1, i.y1 });
    return points;
}

// Counts the calls to paintExtras so that a test can see whether the message loop has repainted
// the panel. Images painted by the test may raise the count too, so it is compared with a value
// taken just before the change.
struct CountingChopper : QLAmplitudeModComponent
{
    using QLAmplitudeModComponent::QLAmplitudeModComponent;
    void paintExtras (juce::Graphics& g) override
    {
        ++paints;
        QLAmplitudeModComponent::paintExtras (g);
    }
    int paints = 0;
};

TEST (QLEffectPanels, TheChopperDrawsTheChosenShapeBesideItsSelector)
{
    EffectPanelFixture fixture;
    CountingChopper chopper (fixture.holder);
    auto& selector = *chopper.getShapeSelector();
    fixture.settle();
    // The drawing is 15 pixels wide, from d to e. Its y runs from 40 to 55 around the middle line
    // at 47.5, and since y grows downwards, 40 is the peak.
    const float d = (float) selector.getRight() + 10.0f, e = d + 15.0f;
    using P = juce::Point<float>;

    selector.setValue (0.5, juce::sendNotificationSync);
    EXPECT_EQ (chopper.getShapeIndex(), 4);
    // Rises from the middle line to the peak at d, falls in one slope to the lowest point at e and
    // returns to the middle.
    EXPECT_EQ (pathPoints (QLAmplitudeModComponent::createShapePath (4, d)),
               (std::vector<P> { { d, 47.5f }, { d, 40.0f }, { e, 55.0f }, { e, 47.5f } }));
    // The drawing stands 10 pixels right of the selector: white from x d on, nothing left of it.
    auto image = paintPanelOnly (chopper);
    // Rows 41 to 46 along x d lie on the first, vertical stroke of the shape, so the white has to
    // show there.
    EXPECT_TRUE (qlsamplertest::areaHolds (image, { (int) d - 1, 41, 2, 6 }, juce::Colours::white, 90));
    EXPECT_TRUE (inkWithin (image, { (int) d - 8, 38, 6, 20 }).isEmpty());

    selector.setValue (1.0, juce::sendNotificationSync);
    EXPECT_EQ (chopper.getShapeIndex(), 8);

    // Chosen from the menu: "Square" stores 3/9.
    selector.menuItemChosen (3);
    ASSERT_TRUE (qltest::waitUntil ([&] { return chopper.getShapeIndex() == 2; }));
    // The menu stores its item number over 9, while the index fits the value times 8 with the
    // fraction cut off: 3/9 gives 2.67, so 2. Rounding would give 3 and draw another shape. The
    // values 0.5 and 1.0 give 4 and 8 in the same way.
    EXPECT_DOUBLE_EQ (selector.getValue(), 3.0 / 9.0);
    EXPECT_EQ (pathPoints (QLAmplitudeModComponent::createShapePath (2, d)),
               (std::vector<P> { { d, 47.5f }, { d, 40.0f }, { d + 7.5f, 40.0f }, { d + 7.5f, 55.0f }, { e, 55.0f }, { e, 47.5f } }));
    // The choice also has to reach the layer's effect tree under the parameter's id, not just the
    // selector and the drawing.
    EXPECT_DOUBLE_EQ ((double) fixture.holder.effectTree["amplitude_shape"], 3.0 / 9.0);

    // "Exp Triangle" is drawn as "Triangle"; the random shapes draw one line, every time.
    EXPECT_EQ (pathPoints (QLAmplitudeModComponent::createShapePath (5, d)), pathPoints (QLAmplitudeModComponent::createShapePath (1, d)));
    // Both random shapes come from the same fixed points. Points drawn afresh at each call would
    // change the picture with every repaint, which the pixel comparison below would show.
    const auto random = pathPoints (QLAmplitudeModComponent::createShapePath (6, d));
    ASSERT_EQ (random.size(), 15u);
    EXPECT_EQ (random, pathPoints (QLAmplitudeModComponent::createShapePath (7, d)));
    EXPECT_EQ (random.back(), P (e, 47.5f));
    for (auto point : random)
        EXPECT_TRUE (point.y >= 40.0f && point.y <= 55.0f);
    selector.setValue (6.0 / 8.0, juce::sendNotificationSync);
    const auto first = paintPanelOnly (chopper), second = paintPanelOnly (chopper);
    for (int y = 38; y < 58; ++y)
        for (int x = (int) d - 1; x <= (int) e + 1; ++x)
            ASSERT_EQ (first.getPixelAt (x, y), second.getPixelAt (x, y)) << x << "," << y;

    // A value the owner pushes into the selector, without a notification, redraws the panel.
    chopper.setVisible (true);
    // A component needs a window before the message loop will paint it, so the panel goes on the
    // desktop for this part.
    chopper.addToDesktop (0);
    ASSERT_TRUE (qltest::waitUntil ([&] { return chopper.paints > 0; }));
    const int paintsBefore = chopper.paints;
    selector.setValue (2.0 / 8.0, juce::dontSendNotification);
    EXPECT_TRUE (qltest::waitUntil ([&] { return chopper.paints > paintsBefore; }));
    EXPECT_EQ (chopper.getShapeIndex(), 2);
    chopper.removeFromDesktop();
    fixture.drainRecords();
}

// The meters are tested without audio: the test writes into the effect's meter values, and the
// panel's timer copies them to the meter while the effect is on. Since timer and button changes
// are handled by the message loop, most expectations wait for their condition instead of being
// read at once.
TEST (QLEffectPanels, TheLimiterAndCompressorMeterTheirEffectWhileSwitchedOn)
{
    EffectPanelFixture fixture;
    QLLimiterComponent limiter (fixture.holder);
    QLSTCompressorComponent compressor (fixture.holder);
    fixture.settle();
    auto* limiterMeters = fixture.holder.getProcessor ("limiter")->getMeterValues();
    auto* compressorMeters = fixture.holder.getProcessor ("stcomp")->getMeterValues();

    // The casts give both panels the same pointer type, which the braced list needs.
    for (auto* panel : { static_cast<QLMeteredEffectPanel*> (&limiter), static_cast<QLMeteredEffectPanel*> (&compressor) })
    {
        auto& meter = *panel->getMeter();
        EXPECT_EQ (meter.getMode(), (int) QLVUMeterComponent::monochromeReversed);
        EXPECT_EQ (meter.getFallRate(), 0.0f);
        EXPECT_EQ (meter.getHoldTime(), 1.5f);
        EXPECT_EQ (meter.getParentComponent(), panel);
        EXPECT_FALSE (panel->isTimerRunning());
    }
    // The sums come to x 105 and y 5.
    EXPECT_EQ (limiter.getMeter()->getBounds(), juce::Rectangle<int> (3 + 2 + 95 + 5, 3 + 2, 90, 10));
    EXPECT_EQ (compressor.getMeter()->getWidth(), 120);

    // Switched on by a click: the limiter reads its meter output 8 every 30 ms.
    limiterMeters[8] = 0.4f;
    limiter.getPowerButton()->setToggleState (true, juce::sendNotificationSync);
    ASSERT_TRUE (qltest::waitUntil ([&] { return limiter.isTimerRunning(); }));
    EXPECT_EQ (limiter.getTimerInterval(), 30);
    ASSERT_TRUE (qltest::waitUntil ([&] { return limiter.getMeter()->getLevel() == 0.4f; }));
    // The first level could come from a single reading at switch-on. A second value that arrives
    // without another click shows that the timer keeps reading.
    limiterMeters[8] = 0.6f;
    ASSERT_TRUE (qltest::waitUntil ([&] { return limiter.getMeter()->getLevel() == 0.6f; }));

    // Off: the meter is cleared (level 0, a repaint), the timer stops, and the output is read
    // once more (back to 0.6, a second repaint; the same level without the clear repaints none).
    const int repaintsBefore = limiter.getMeter()->getNumRepaints();
    limiter.getPowerButton()->setToggleState (false, juce::sendNotificationSync);
    ASSERT_TRUE (qltest::waitUntil ([&] { return ! limiter.isTimerRunning(); }));
    EXPECT_EQ (limiter.getMeter()->getLevel(), 0.6f);
    EXPECT_EQ (limiter.getMeter()->getNumRepaints(), repaintsBefore + 2);
    // Changed only after the timer has stopped. A timer still running every 30 ms would read it
    // about three times in the 100 ms wait, and the level would become 0.2.
    limiterMeters[8] = 0.2f;
    qltest::runMessageLoopFor (100);   // no reading while off
    EXPECT_EQ (limiter.getMeter()->getLevel(), 0.6f);

    // Switched on by its owner pushing the layer's "stcomp_on" = 1: no click, no record sent,
    // and the compressor meters its output 12.
    compressorMeters[12] = 0.3f;
    compressor.getPowerButton()->setToggleState (true, juce::dontSendNotification);
    ASSERT_TRUE (qltest::waitUntil ([&] { return compressor.getMeter()->getLevel() == 0.3f; }));
    EXPECT_TRUE (compressor.isTimerRunning());
    // The queue is not expected to be empty, as the limiter's two clicks were sent to it as well.
    // So the records are checked one by one for the compressor's id.
    for (auto& record : fixture.drainRecords())
        EXPECT_NE (record.idHash, juce::String ("stcomp_on").hashCode());
}
}
