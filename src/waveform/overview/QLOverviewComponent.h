#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

/**
    Draws the overview bytes of the selected sound across its whole width, one lane per visible
    channel or all channels overlaid in one. It is as wide as the zoom makes the sound and lives
    inside a scrolling viewport, so it never draws itself whole: it keeps one picture the size of
    the viewport's visible area and renders it again only when the data, the visible channels,
    the size, the zoom or the scroll position change.

    The overview area creates, names and feeds it (a growing progress block can be handed in
    again after each delivery); the sampler's sound controls hold a second one. Message thread
    only; the mouse is handled by the overlay above it.
*/
class QLOverviewComponent : public juce::Component,
                            public juce::Value::Listener
{
public:
    using Block = boost::shared_ptr<juce::MemoryBlock>;

    enum ColourIds
    {
        waveformColourId = 0x2000030,     ///< the first visible channel
        backgroundColourId = 0x2000031    ///< fills the component when it is opaque
    };

    static constexpr int maxChannels = 30;

    QLOverviewComponent();
    ~QLOverviewComponent() override;

    /** Keeps the block in the slot (0..29); other slots are refused (asserted). */
    void setChannelData (Block block, int slot);
    void clearChannels();
    /** Bit i shows channel i; an empty mask shows every filled channel. */
    void setVisibleChannels (const juce::BigInteger& mask);
    juce::BigInteger getVisibleChannels() const;
    /** The number of slots filled since the last clear. */
    int getNumChannels() const;
    /** Bytes of slot 0's block, 0 when it is empty. */
    juce::int32 getOverviewLength() const;

    void setChannelsOverlaid (bool shouldOverlay)  { overlaid = shouldOverlay; }
    bool areChannelsOverlaid() const noexcept      { return overlaid; }
    /** With auto overlay, a component of 90 pixels or less overlays its channels. */
    void enableAutoOverlay (bool shouldAutoOverlay = true)  { autoOverlay = shouldAutoOverlay; }
    void setRotateHue (bool shouldRotate)          { rotateHue = shouldRotate; }

    /** Clamped to 1..20; multiplies every drawn amplitude. */
    void setVerticalZoom (float zoom);
    float getVerticalZoom() const noexcept  { return verticalZoom; }

    /** Drawn under the waveform, stretched over the whole width; set it, then repaint. */
    juce::Image backgroundImage;
    /** When either holds an array, the waveform pixels are recoloured by its values. */
    juce::var tintValuesA, tintValuesB;
    /** Opacity of the waveform over backgroundImage. */
    juce::Value waveformOpacity { juce::var (1.0f) };

    void valueChanged (juce::Value& value) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void moved() override;

private:
    void markForRedraw();
    void renderVisibleArea (int visibleX);
    void paintWithoutViewport (juce::Graphics& g);

    juce::CriticalSection dataLock;
    Block channelData[maxChannels];
    float verticalZoom = 1.0f;
    int channelCount = 0;
    juce::ValueTree state { "overview" };
    juce::Image cachedImage;
    bool needsRedraw = true;
    juce::BigInteger visibleChannels;
    bool overlaid = false;
    bool autoOverlay = false;
    bool rotateHue = true;
    int lastViewX = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QLOverviewComponent)
};
