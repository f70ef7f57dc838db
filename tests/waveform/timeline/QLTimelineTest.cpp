/*
 * Checks a time axis from the numbers up to the pixels. The converter turns seconds into a frame
 * count and that count into timecode, by the rate code set beforehand. The timeline divides its
 * width by its duration to get pixels per second, picks a label step from that and lists its
 * ticks, which are also checked as painted. The adjuster turns wheel and drag directions into
 * requests to increase or decrease.
 */
#include "QLTestSupport.h"

#include "app/branding/QLCustomization.h"
#include "foundation/values/QLCFDictionary.h"
#include "waveform/timeline/QLOverviewTimeline.h"
#include "waveform/timeline/QLTimecodeConverter.h"
#include "waveform/timeline/QLTimelineAdjuster.h"
#include "../support/QLTestMouse.h"

#include <boost/make_shared.hpp>

#include <vector>

namespace
{
// Collects the label of every major tick across the width, including ticks whose labelShown is
// false.
std::vector<juce::String> timelineTestLabels (const QLOverviewTimeline& timeline)
{
    std::vector<juce::String> labels;
    for (const auto& tick : timeline.getMajorTicks (0.0f, (float) timeline.getWidth()))
        labels.push_back (tick.label);
    return labels;
}
}

TEST (QLTimecodeConverter, ConvertsSecondsToFramesAndFramesToTimecodeAtEachRate)
{
    struct Case { int code; double seconds; int frames; const char* timecode; };
    const Case cases[] = {
        { 2, 1.0, 25, "00:00:01:00" },
        { 4, 0.5, 44, "00:00:01;14" },    // one second added before the drop-frame conversion
        { 4, 0.0, 0, "00:00:00;00" },
        { 4, -3.0, 0, "00:00:00;00" },
        { 1, 2.0, 48, "00:00:02:00" },
        { 3, 10.0, 299, "00:00:09:29" },  // 29.97 counted at 30 without dropping
        { 6, 1.0, 60, "00:00:02;00" },
        { 7, 1.0, 24, "00:00:01:00" },
        { 0, 1.0, 30, "00:00:01:00" },
        { 5, 1.0, 30, "00:00:01:00" },
    };
    for (const auto& c : cases)
    {
        QLTimecodeConverter converter;
        converter.setFrameRate (c.code);
        // Fractions of a frame are cut off: code 4 at 0.5 s gives 1.5 x 29.97 = 44.955, so 44, and
        // code 3 at 10 s gives 299.7, so 299. Zero and negative times give frame 0 without the
        // added second.
        const auto frames = converter.secondsToFrames (c.seconds);
        EXPECT_EQ (frames, c.frames) << c.code << " " << c.seconds;
        EXPECT_EQ (converter.framesToTimecode (frames), c.timecode) << c.code << " " << c.seconds;
    }
}

TEST (QLTimecodeConverter, DropFrameSkipsTwoNumbersEachMinuteButTheTenth)
{
    struct Case { int frames; const char* timecode; };
    const Case cases[] = {
        { 1799, "00:00:59;29" }, { 1800, "00:01:00;02" }, { 3597, "00:01:59;29" }, { 3598, "00:02:00;02" },
        { 17981, "00:09:59;29" }, { 17982, "00:10:00;00" }, { 17982 * 6, "01:00:00;00" },
    };
    // No rate is set, so these cases also pin the default to drop-frame. Ten minutes hold 10 x
    // 1800 - 9 x 2 = 17982 frames, as nine of the ten minutes skip two numbers.
    QLTimecodeConverter converter;
    for (const auto& c : cases)
        EXPECT_EQ (converter.framesToTimecode (c.frames), c.timecode) << c.frames;

    QLTimecodeConverter film;
    film.setFrameRate (1);
    // 24 is subtracted a single time: 25 hours show as 01, 49 hours as 25.
    EXPECT_EQ (film.framesToTimecode (24 * 3600 * 25), "01:00:00:00") << "hours wrap once at 24";
    EXPECT_EQ (film.framesToTimecode (24 * 3600 * 49), "25:00:00:00") << "and only once";

    EXPECT_EQ (QLTimecodeConverter::formatTimecode (0.5), "00:00:01;14");
    EXPECT_EQ (QLTimecodeConverter::formatMinSecMillis (75.0, false), "01:15");
    EXPECT_EQ (QLTimecodeConverter::formatMinSecMillis (0.25, true), "00:00.250");
    EXPECT_EQ (QLTimecodeConverter::formatMinSecMillis (6000.5, true), "100:00.500");
    // 1.2 has no exact binary form, and 1.2 - 1 falls just below 0.2; cutting off the milliseconds
    // from that would print 199 instead of 200.
    EXPECT_EQ (QLTimecodeConverter::formatMinSecMillis (57600.0 / 48000, true), "00:01.200");
    EXPECT_EQ (QLTimecodeConverter::formatMinSecMillis (0.29, true), "00:00.290");
}

TEST (QLOverviewTimeline, TicksAreWholeSecondsAtLeast75PixelsApartOrQuarterSecondsWhenFine)
{
    QLOverviewTimeline timeline ({}, false);
    timeline.setSize (600, 20);
    // One pixel per second, so the step is 75 seconds. The last label is 525 s, 08:45, and the end
    // at 600 s gets no tick.
    timeline.setDuration (600.0f);
    EXPECT_FLOAT_EQ (timeline.getLabelStep(), 75.0f);
    EXPECT_FALSE (timeline.isFine());
    const auto minutes = timelineTestLabels (timeline);
    EXPECT_EQ (minutes, (std::vector<juce::String> { "00:00", "01:15", "02:30", "03:45", "05:00", "06:15", "07:30", "08:45" }));

    timeline.setSize (1000, 20);
    // 500 pixels per second: a quarter second takes 125 pixels, enough for a label of its own.
    timeline.setDuration (2.0f);
    EXPECT_TRUE (timeline.isFine());
    EXPECT_FLOAT_EQ (timeline.getLabelStep(), 125.0f);
    const auto quarters = timelineTestLabels (timeline);
    EXPECT_EQ (quarters, (std::vector<juce::String> { "00:00.000", "00:00.250", "00:00.500", "00:00.750",
                                                       "00:01.000", "00:01.250", "00:01.500", "00:01.750" }));

    // Between 75 and 300 pixels a second, every second is a tick.
    timeline.setSize (500, 20);
    timeline.setDuration (5.0f);
    EXPECT_FLOAT_EQ (timeline.getLabelStep(), 100.0f);

    // A converted length wins over the file's own, and no sample rate means no axis.
    auto record = boost::make_shared<QLCFDictionary>();
    record->setFloat (48000.0f * 10.0f, "TotalFrames");
    record->setFloat (48000.0f * 5.0f, "ProcessedFrames");
    record->setFloat (48000.0f, "SampleRate");
    timeline.setRecord (record);
    EXPECT_FLOAT_EQ (timeline.getDuration(), 5.0f);
    // The timeline shares this record but is not told of the change, so recalculate has to read it
    // again. A step of 0 must yield no ticks, as stepping by it would never reach the end.
    record->setFloat (0.0f, "SampleRate");
    timeline.recalculate();
    EXPECT_EQ (timeline.getLabelStep(), 0.0f);
    EXPECT_TRUE (timeline.getMajorTicks (0.0f, 500.0f).empty());
}

TEST (QLOverviewTimeline, ALabelNearTheRightEdgeIsDrawnOnlyWhenItFits)
{
    struct Case { float fromRight; float textWidth; bool shown; };
    const Case cases[] = {
        { 150.0f, 140.0f, true }, { 150.0f, 140.5f, false }, { 200.0f, 500.0f, true }, { 199.0f, 190.0f, false },
    };
    // Within 200 pixels of the edge, the text plus a 10-pixel offset must fit: 150 - 10 leaves
    // 140, so 140.5 is refused. From 200 pixels on, the width is not considered, which is why 500
    // passes.
    for (const auto& c : cases)
        EXPECT_EQ (QLOverviewTimeline::labelFits (1000.0f - c.fromRight, 1000.0f, c.textWidth), c.shown)
            << c.fromRight << " " << c.textWidth;

    // With the real face: a 2-second axis over 1010 pixels puts its last quarter 126 pixels from
    // the edge, where the label's measured width decides.
    QLOverviewTimeline timeline ({}, false);
    timeline.setSize (1010, 20);
    timeline.setDuration (2.0f);
    const auto ticks = timeline.getMajorTicks (0.0f, 1010.0f);
    ASSERT_FALSE (ticks.empty());
    const float width = timeline.getFont().getStringWidthFloat (ticks.back().label);
    // A face that measured zero would make the next check pass without testing anything.
    EXPECT_GT (width, 20.0f) << "the label face is registered and measures text";
    EXPECT_EQ (ticks.back().labelShown, 1010.0f >= ticks.back().x + 10.0f + width);
}

TEST (QLOverviewTimeline, PaintsTicksAndLabelsOverItsBackground)
{
    QLOverviewTimeline timeline ({}, false);
    timeline.setSize (600, 20);
    timeline.setDuration (600.0f);
    const auto image = timeline.createComponentSnapshot (timeline.getLocalBounds(), true, 1.0f);
    EXPECT_EQ (image.getPixelAt (40, 2), juce::Colour (0xff394c43));
    // The background's green is 0x4c, so a higher value can only come from the tick drawn over it.
    EXPECT_GT (image.getPixelAt (75, 2).getGreen(), 0x4c) << "a major tick at 75 in 0xff0e9250";

    // Red tells the label apart: 0xaa against 0x39 in the background and 0x0e in a tick. The
    // columns scanned also keep clear of the ticks at 0 and 75.
    int labelPixels = 0;
    for (int x = 3; x < 40; ++x)
        for (int y = 0; y < 20; ++y)
            if (image.getPixelAt (x, y).getRed() > 0x80)
                ++labelPixels;
    EXPECT_GT (labelPixels, 10) << "the first label is drawn in 0xffaaff00";

    timeline.setSize (600, 9);
    const auto flat = timeline.createComponentSnapshot (timeline.getLocalBounds(), true, 1.0f);
    EXPECT_EQ (flat.getPixelAt (40, 2).getAlpha(), 0) << "under 10 pixels nothing is drawn";
}

TEST (QLTimelineAdjuster, WheelUpAndDraggingLeftAskForAnIncrease)
{
    juce::Path scale;
    scale.addTriangle (0.0f, 10.0f, 10.0f, 0.0f, 10.0f, 10.0f);
    QLCustomization::getInstance()->addPath ("scale", scale);

    QLTimelineAdjuster adjuster;
    adjuster.setSize (20, 20);
    std::vector<bool> asked;
    adjuster.onAdjust = [&] (bool increase) { asked.push_back (increase); };

    // Only the sign of deltaY changes between the two events: up asks for an increase, down for a
    // decrease.
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 0.5f;
    adjuster.mouseWheelMove (qlmousetest::at (adjuster, 5, 5, false), wheel);
    wheel.deltaY = -0.5f;
    adjuster.mouseWheelMove (qlmousetest::at (adjuster, 5, 5, false), wheel);
    EXPECT_EQ (asked, (std::vector<bool> { true, false }));

    asked.clear();
    adjuster.mouseDown (qlmousetest::at (adjuster, 10, 5, true, 10, 5, false));
    // Each drag is compared with the previous position, not the press: 10 to 13 is a decrease, 13
    // to 13 asks nothing although it is still 3 right of the press, and 13 to 9 is an increase.
    adjuster.mouseDrag (qlmousetest::at (adjuster, 13, 5, true, 10, 5, true));
    adjuster.mouseDrag (qlmousetest::at (adjuster, 13, 8, true, 10, 5, true));   // no x movement: nothing
    adjuster.mouseDrag (qlmousetest::at (adjuster, 9, 8, true, 10, 5, true));
    EXPECT_EQ (asked, (std::vector<bool> { false, true }));
}
