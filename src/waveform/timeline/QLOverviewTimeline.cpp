/*
 * Draws a time ruler for the length held in a record. A new record or a new size runs
 * recalculate(), which turns frames and sample rate into a label spacing in pixels; paint() and
 * getMajorTicks() then only read that result. A spacing of zero means there is nothing to mark,
 * and paint() stops after the background. An owner that alters a record in place has to call
 * recalculate() itself, because nothing here watches the record.
 */
#include "waveform/timeline/QLOverviewTimeline.h"

#include "foundation/values/QLCFDictionary.h"
#include "waveform/timeline/QLTimecodeConverter.h"
#include "widgets/freetype/FTFont.h"
#include "widgets/freetype/QLProgramFonts.h"

#include <boost/make_shared.hpp>

#include <cmath>

namespace
{
const juce::Colour timelineBackground (0xff394c43);
const juce::Colour timelineTicks (0xff0e9250);
const juce::Colour timelineLabels (0xffaaff00);
constexpr float timelineFontHeight = 12.0f;

juce::Font makeTimelineFont()
{
    // The face has to be registered before makeFont() asks for it by name.
    const bool registered = QLProgramFonts::registerOneSlot();
    jassert (registered);
    juce::ignoreUnused (registered);
    return FTFont::makeFont (QLProgramFonts::oneSlotFamily, QLProgramFonts::oneSlotStyle, timelineFontHeight);
}
}

QLOverviewTimeline::QLOverviewTimeline (const juce::ValueTree& ownerState, bool buffered)
    : state (ownerState),
      font (makeTimelineFont())
{
    setBufferedToImage (buffered);
}

QLOverviewTimeline::~QLOverviewTimeline() = default;

void QLOverviewTimeline::setRecord (Record newRecord)
{
    record = newRecord;
    recalculate();
    // JUCE components may be repainted only from the message thread, so a record set on another
    // thread shows at the next paint.
    if (juce::MessageManager::existsAndIsCurrentThread())
        repaint();
}

void QLOverviewTimeline::setDuration (float seconds)
{
    auto newRecord = boost::make_shared<QLCFDictionary>();
    newRecord->setFloat (seconds * 100.0f, "TotalFrames");
    newRecord->setFloat (100.0f, "SampleRate");
    setRecord (newRecord);
}

void QLOverviewTimeline::recalculate()
{
    // Cleared first, so each early return below leaves the strip without ticks.
    labelStep = 0.0f;
    fine = false;
    if (record == nullptr)
        return;

    // Processed or transferred lengths describe what a conversion made of the sound.
    float frames = 0.0f;
    if (record->hasKey ("ProcessedFrames"))
        frames = record->getFloat ("ProcessedFrames");
    else if (record->hasKey ("TransferredFrames"))
        frames = record->getFloat ("TransferredFrames");
    else
        frames = record->getFloat ("TotalFrames");

    const float rate = record->getFloat ("SampleRate");
    if (! record->hasKey ("SampleRate") || rate <= 0.0f)
        return;
    duration = frames / rate;
    if (duration <= 0.0f)
        return;

    const float pixelsPerSecond = (float) getWidth() / duration;
    labelStep = pixelsPerSecond;
    if (pixelsPerSecond > 0.0f && pixelsPerSecond < 75.0f)
    {
        // Rounds up to whole seconds: 600 pixels for 60 s is 10 per second, ceil (7.5) is 8, and
        // labels stand 80 pixels or 8 s apart.
        labelStep = std::ceil (75.0f / pixelsPerSecond) * pixelsPerSecond;
    }
    else if (pixelsPerSecond > 300.0f)
    {
        fine = true;
        labelStep = 0.25f * (float) getWidth() / duration;
    }
}

bool QLOverviewTimeline::labelFits (float x, float width, float textWidth)
{
    return width >= x + 200.0f || width >= x + 10.0f + textWidth;
}

std::vector<QLOverviewTimeline::MajorTick> QLOverviewTimeline::getMajorTicks (float left, float right) const
{
    std::vector<MajorTick> ticks;
    const float width = (float) getWidth();
    if (labelStep <= 0.0f || duration <= 0.0f)
        return ticks;

    for (int i = 0;; ++i)
    {
        // Multiplied from the index, not summed, so float error does not build up along the strip.
        const float x = labelStep * (float) i;
        if (x >= width || x >= right)
            break;
        if (x < left)
            continue;
        float t = duration * x / width;
        juce::String text;
        if (fine)
        {
            // Quarter seconds that float arithmetic puts just short of the mark read as the mark.
            if ((int) (t * 1000.0f) % 250 == 249)
                t += 0.001f;
            text = QLTimecodeConverter::formatMinSecMillis (t, true);
        }
        else
        {
            // These ticks lie on whole seconds, so rounding only removes float error; 7.999 would
            // otherwise read 00:07, because the formatter drops the part below a second.
            text = QLTimecodeConverter::formatMinSecMillis (std::round (t), false);
        }
        ticks.push_back ({ x, text, labelFits (x, width, font.getStringWidthFloat (text)) });
    }
    return ticks;
}

void QLOverviewTimeline::paint (juce::Graphics& g)
{
    const int height = getHeight();
    const float width = (float) getWidth();
    if (height < 10)
        return;
    g.fillAll (timelineBackground);
    if (labelStep <= 0.0f || duration <= 0.0f)
        return;
    g.setFont (font);

    float left = 0.0f, right = width;
    if (auto* viewport = findParentComponentOfClass<juce::Viewport>())
    {
        // Limits the major ticks to the part scrolled into view; the small ticks below still run
        // over the full width.
        if (viewport->getName() == "overviewoverlay")
        {
            left = (float) viewport->getViewPositionX();
            right = left + (float) juce::jmax (0, viewport->getViewWidth());
        }
    }

    g.setColour (timelineTicks);
    if (! fine)
    {
        float half = labelStep * 0.5f;
        // Halves until at most 10, so small ticks stand more than 10 and up to 20 pixels apart: a
        // step of 80 goes 40, 20, 10 and gives one every 20.
        while (half > 10.0f)
            half *= 0.5f;
        if (labelStep > 2.0f * half)
        {
            for (float x = 0.0f; x < width; x += 2.0f * half)
            {
                // The position within the step in percent: at 0 and 50 the tick takes half the
                // height, at 25 and 75 only 2 pixels.
                const bool mark = juce::roundToInt (x / labelStep * 100.0f) % 50 == 0;
                g.drawLine (x, mark ? (float) height * 0.5f : (float) height - 2.0f, x, (float) height, 1.0f);
            }
        }
    }

    const float baseline = height < 16 ? 10.0f : (float) (int) ((float) height - font.getHeight() + 4.0f);
    for (const auto& tick : getMajorTicks (left, right))
    {
        g.setColour (timelineTicks);
        g.drawLine (tick.x, 0.0f, tick.x, (float) height, 1.0f);
        if (tick.labelShown)
        {
            g.setColour (timelineLabels);
            g.drawSingleLineText (tick.label, (int) (tick.x + 3.0f), (int) baseline);
        }
    }
}

void QLOverviewTimeline::resized()
{
    recalculate();
}

void QLOverviewTimeline::mouseDown (const juce::MouseEvent& e)
{
    // The press is passed on in the parent's own coordinates.
    if (auto* parent = getParentComponent())
        parent->mouseDown (e.getEventRelativeTo (parent));
}
