/*
 * Draws the stored overview bytes into one picture as large as the viewport's visible area and
 * copies that picture to the scroll position on each paint. The setters for data, mask and zoom
 * raise a redraw flag and ask for a repaint; rendering waits until paint() finds the flag set or
 * the horizontal scroll position changed. A lane is drawn as a filled outline at up to one byte
 * per pixel, and as vertical bars above that. Signed bytes are measured from the lane's centre,
 * positive values upwards. The block slots and their count are shared state, used under dataLock.
 */
#include "waveform/overview/QLOverviewComponent.h"

#include "waveform/image/QLSpectralTint.h"
#include "waveform/image/QLWaveformColumnReader.h"

#include <algorithm>
#include <cmath>

namespace
{
// One lane's drawing rules, shared by the cached picture and the fallback without a viewport.
struct OverviewLane
{
    float centre;
    float scale;
};

// The stroked outline of bytes first..end, x from 0 in steps of pixelsPerByte; gaps of more
// than 5 pixels are bridged by a gentle curve instead of a straight line.
juce::Path overviewOutline (const juce::int8* data, int first, int end, double pixelsPerByte,
                            const OverviewLane& lane, float rightEdge)
{
    juce::Path path;
    float lastX = 0.0f, lastY = lane.centre;
    path.startNewSubPath (lastX, lastY);
    double x = 0.0;
    for (int j = first; j < end; ++j, x += pixelsPerByte)
    {
        // The offset is cut to whole pixels before it leaves the centre: with a centre of 127 and
        // a scale of 1, byte 127 lands at y 0 and byte -128 at y 255.
        const float y = lane.centre - (float) (int) ((float) data[j] * lane.scale);
        const float fx = (float) x;
        // At 8 pixels per byte, a step from (0, 50) to (8, 60) gets the control points (4, 52) and
        // (4, 58).
        if (fx - lastX > 5.0f)
        {
            const float midX = (lastX + fx) * 0.5f;
            path.cubicTo (midX, lastY + (y - lastY) * 0.2f, midX, lastY + (y - lastY) * 0.8f, fx, y);
        }
        else
        {
            path.lineTo (fx, y);
        }
        lastX = fx;
        lastY = y;
    }
    path.lineTo (rightEdge, lane.centre);
    return path;
}
}

QLOverviewComponent::QLOverviewComponent()
{
    setName ("ov_comp");
    setComponentID ("qloverview");
    setInterceptsMouseClicks (false, false);
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

QLOverviewComponent::~QLOverviewComponent() = default;

// Raises flags only. Callers still have to repaint, except after a resize, where JUCE does it;
// those that need a new or blank picture also drop cachedImage.
void QLOverviewComponent::markForRedraw()
{
    needsRedraw = true;
    lastViewX = -1;
}

void QLOverviewComponent::setChannelData (Block block, int slot)
{
    {
        const juce::ScopedLock sl (dataLock);
        if (! juce::isPositiveAndBelow (slot, maxChannels))
        {
            jassertfalse;
            juce::Logger::writeToLog ("QLOverviewComponent: channel slot " + juce::String (slot) + " refused");
            return;
        }
        // Counted on the first fill only, so a growing block handed in again for the same slot
        // leaves the count alone.
        if (channelData[slot] == nullptr)
            ++channelCount;
        channelData[slot] = block;
    }
    markForRedraw();
    repaint();
}

void QLOverviewComponent::clearChannels()
{
    {
        const juce::ScopedLock sl (dataLock);
        for (auto& slot : channelData)
            slot = nullptr;
        channelCount = 0;
        visibleChannels.clear();
        state.removeAllProperties (nullptr);
        state.removeAllChildren (nullptr);
    }
    markForRedraw();
    // Marking is not enough here: without channels renderVisibleArea() returns before it clears
    // the picture, so the old waveform would stay on screen.
    cachedImage = {};
    backgroundImage = {};
    repaint();
}

void QLOverviewComponent::setVisibleChannels (const juce::BigInteger& mask)
{
    visibleChannels = mask;
    markForRedraw();
    cachedImage = {};
    repaint();
}

juce::BigInteger QLOverviewComponent::getVisibleChannels() const
{
    return visibleChannels;
}

int QLOverviewComponent::getNumChannels() const
{
    const juce::ScopedLock sl (dataLock);
    return channelCount;
}

juce::int32 QLOverviewComponent::getOverviewLength() const
{
    const juce::ScopedLock sl (dataLock);
    return channelData[0] != nullptr ? (juce::int32) channelData[0]->getSize() : 0;
}

void QLOverviewComponent::setVerticalZoom (float zoom)
{
    verticalZoom = juce::jlimit (1.0f, 20.0f, zoom);
    markForRedraw();
    cachedImage = {};
    repaint();
}

void QLOverviewComponent::valueChanged (juce::Value& value)
{
    // Another Value has its content copied into waveformOpacity. A repaint is enough, since
    // paint() applies the opacity while copying the picture, not while rendering it.
    if (! value.refersToSameSourceAs (waveformOpacity))
        waveformOpacity = value.getValue();
    repaint();
}

void QLOverviewComponent::resized()
{
    // With auto overlay on, each resize overwrites what setChannelsOverlaid() chose: a height of
    // 90 overlays, 91 gives separate lanes.
    if (autoOverlay)
        overlaid = getHeight() <= 90;
    markForRedraw();
    cachedImage = {};
}

void QLOverviewComponent::moved()
{
    needsRedraw = true;
}

void QLOverviewComponent::paint (juce::Graphics& g)
{
    if (isOpaque())
        g.fillAll (findColour (backgroundColourId, true));

    auto* viewport = findParentComponentOfClass<juce::Viewport>();
    if (! cachedImage.isValid())
    {
        if (viewport == nullptr)
        {
            paintWithoutViewport (g);
            return;
        }
        // At least 1 x 1, because a viewport without a size yet would otherwise ask for an invalid
        // image.
        const int w = std::max (1, viewport->getViewWidth()), h = std::max (1, viewport->getViewHeight());
        cachedImage = juce::Image (isOpaque() ? juce::Image::RGB : juce::Image::ARGB, w, h, true);
        needsRedraw = true;
    }
    jassert (viewport != nullptr);
    if (viewport == nullptr)
        return;

    const int viewX = viewport->getViewPositionX();
    // When the viewport scrolls a container around this component, moved() is not called here, so
    // the scroll position is compared on each paint.
    if (viewX != lastViewX)
    {
        needsRedraw = true;
        lastViewX = viewX;
    }

    if (needsRedraw)
    {
        renderVisibleArea (viewX);
        // The visible part as fractions of the full width: a view 1000 wide at x 1000 of 4000
        // gives 0.25 to 0.5. Tinting recolours the cached pixels, so it follows a fresh render
        // only, and new tint values wait for the next render to show.
        const float width = (float) std::max (1, getWidth());
        const float start = (float) viewX / width;
        const float end = (float) (viewX + viewport->getViewWidth()) / width;
        // Both value arrays tint through the same routine: the spectral measure decides the colour.
        if (tintValuesA.isArray())
            QLSpectralTint::tintOverviewImage (cachedImage, tintValuesA, start, end);
        if (tintValuesB.isArray())
            QLSpectralTint::tintOverviewImage (cachedImage, tintValuesB, start, end);
    }

    if (backgroundImage.isValid())
    {
        g.drawImage (backgroundImage, 0, 0, getWidth(), viewport->getViewHeight(),
                     0, 0, backgroundImage.getWidth(), backgroundImage.getHeight());
        // Acts on the picture drawn next, so waveformOpacity counts only when there is a
        // background image.
        g.setOpacity ((float) waveformOpacity.getValue());
    }
    g.drawImageAt (cachedImage, viewX, viewport->getViewPositionY());
}

// Fills cachedImage for the view that starts at visibleX, in picture coordinates: column 0 is
// component x visibleX. Holds dataLock throughout, so no block is swapped in the middle of a
// render. With no channels it returns early and needsRedraw stays set.
void QLOverviewComponent::renderVisibleArea (int visibleX)
{
    const juce::ScopedLock sl (dataLock);
    if (channelCount == 0 || ! cachedImage.isValid())
        return;

    cachedImage.clear (cachedImage.getBounds(), juce::Colours::transparentBlack);
    auto colour = findColour (waveformColourId, true);

    if (visibleChannels.isZero())
        visibleChannels.setRange (0, channelCount, true);
    const int visible = visibleChannels.countNumberOfSetBits();
    jassert (visible >= 1);

    const int height = getHeight();
    const int width = std::max (1, getWidth());
    // For two lanes in a height of 202, laneHeight is 100 and the centres fall at 50 and 150. The
    // scale is 202 / 2 / 256, about 0.39, so byte 127 rises 50 pixels, to the lane's top.
    const int laneHeight = overlaid ? height - 2 : (height - 2) / std::max (1, visible);
    const float scale = overlaid ? (float) height / 256.0f * verticalZoom
                                 : (float) height / (float) std::max (1, visible) / 256.0f * verticalZoom;
    const int imageWidth = cachedImage.getWidth(), imageHeight = cachedImage.getHeight();

    bool stoppedAtEmptySlot = false;
    int k = 0;
    for (int m = visibleChannels.findNextSetBit (0); m >= 0; m = visibleChannels.findNextSetBit (m + 1), ++k)
    {
        // A mask may hold bits beyond the last slot; they count as empty slots instead of indexing
        // past the array.
        const auto& block = m < maxChannels ? channelData[m] : Block();
        if (block == nullptr)
        {
            stoppedAtEmptySlot = true;
            break;
        }

        const OverviewLane lane { overlaid ? (float) (laneHeight / 2)
                                           : std::floor ((float) k * (float) laneHeight + (float) laneHeight * 0.5f),
                                  scale };
        const auto* data = static_cast<const juce::int8*> (block->getData());
        const int len = (int) block->getSize();
        const double bytesPerPixel = (double) len / (double) width;
        const double pixelsPerByte = 1.0 / bytesPerPixel;

        if (len > 0 && bytesPerPixel <= 1.0)
        {
            const int first = (int) (visibleX * bytesPerPixel);
            // Each byte is at least one pixel wide here, so as many bytes as the picture has
            // columns are enough to reach its right edge.
            const int end = std::min (len, first + imageWidth);
            auto path = overviewOutline (data, first, end, pixelsPerByte, lane, (float) width);
            juce::Graphics g (cachedImage);
            g.setColour (colour);
            g.strokePath (path, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
            // Returns along the centre line to x 0, which turns the stroked outline into a closed
            // area between wave and centre.
            path.lineTo (0.0f, lane.centre);
            path.closeSubPath();
            g.fillPath (path);
        }
        else if (len > 0)
        {
            const int first = (int) (visibleX * bytesPerPixel);
            // For example, 8000 bytes over 1000 pixels make 8 per pixel; a 500-pixel view at x 100
            // covers bytes 800 up to, but not including, 4800.
            const int end = std::min (len, (int) ((imageWidth + visibleX) * bytesPerPixel));
            const juce::Image::BitmapData pixels (cachedImage, juce::Image::BitmapData::readWrite);
            QLWaveformColumnReader columns { data, end, first, pixelsPerByte };
            for (int column = 0; columns.next < end; ++column)
            {
                int low = 0, high = 0;
                columns.take (low, high);
                // Rounding can leave bytes for one column more than the picture holds, and the
                // pixel writes below must stay inside it.
                if (column >= imageWidth)
                    break;
                const int top = (int) ((float) high * scale);
                const int bottom = (int) ((float) low * scale);
                // Equal ends still give one pixel, so silence shows as a line. With centre 50,
                // scale 0.5, high 20 and low -20, top is 10, bottom -10, and rows 40 to 59 are
                // filled.
                const int count = top == bottom ? 1 : top - bottom;
                const int row = std::max (0, (int) (lane.centre - (float) top));
                for (int y = row; y < row + count && y < imageHeight; ++y)
                    pixels.setPixelColour (column, y, colour);
            }
        }

        // Overlaid channels share one colour; separate lanes shift the hue by 0.03 each, so the
        // third lane is 0.06 from the first.
        if (! overlaid && rotateHue)
            colour = colour.withRotatedHue (0.03f);
    }

    // An empty slot among the visible channels means data is still arriving: keep rendering.
    needsRedraw = stoppedAtEmptySlot;
}

// Draws all the bytes straight into the component on each paint, with no cached picture and no
// tint, and in separate lanes. The byte-per-pixel choice is the same as in renderVisibleArea(),
// but the outline is stroked without a fill.
void QLOverviewComponent::paintWithoutViewport (juce::Graphics& g)
{
    // Only for a component shown outside the overview's viewport; the cached picture needs one.
    jassertfalse;
    const juce::ScopedLock sl (dataLock);
    if (channelCount == 0)
        return;
    if (backgroundImage.isValid())
        g.drawImageAt (backgroundImage, 0, 0);

    // A copy, so that filling in an empty mask does not change visibleChannels.
    auto mask = visibleChannels;
    if (mask.isZero())
        mask.setRange (0, channelCount, true);
    const int visible = std::max (1, mask.countNumberOfSetBits());
    const int height = getHeight();
    const int width = std::max (1, getWidth());
    const int laneHeight = (height - 2) / visible;
    const float scale = (float) height / (float) visible / 256.0f * verticalZoom;
    auto colour = findColour (waveformColourId, true);

    int k = 0;
    for (int m = mask.findNextSetBit (0); m >= 0 && m < maxChannels; m = mask.findNextSetBit (m + 1), ++k)
    {
        const auto& block = channelData[m];
        if (block == nullptr)
            break;
        const OverviewLane lane { (float) juce::roundToInt ((float) k * (float) laneHeight + (float) laneHeight * 0.5f), scale };
        const auto* data = static_cast<const juce::int8*> (block->getData());
        const int len = (int) block->getSize();
        const double bytesPerPixel = (double) len / (double) width;
        g.setColour (colour);
        if (len > 0 && bytesPerPixel <= 1.0)
        {
            g.strokePath (overviewOutline (data, 0, len, 1.0 / bytesPerPixel, lane, (float) width),
                          juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
        }
        else if (len > 0)
        {
            juce::Path bars;
            QLWaveformColumnReader columns { data, len, 0, 1.0 / bytesPerPixel };
            for (int column = 0; columns.next < len; ++column)
            {
                int low = 0, high = 0;
                columns.take (low, high);
                const int top = (int) ((float) high * scale);
                const int bottom = (int) ((float) low * scale);
                const int count = top == bottom ? 1 : top - bottom;
                juce::Path segment;
                segment.addLineSegment ({ (float) column, lane.centre - (float) top,
                                          (float) column, lane.centre - (float) top + (float) count }, 2.0f);
                bars.addPath (segment);
            }
            g.fillPath (bars);
        }
        colour = colour.withRotatedHue (0.03f);
    }
}
