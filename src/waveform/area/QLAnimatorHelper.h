#pragma once

#include "QLJuce.h"
#include "waveform/animation/QLAnimatable.h"

#include <boost/function.hpp>

class QLOverviewArea;

/**
    Animates the zoom of one overview area: each frame sets the area's zoom and scrolls so that
    an anchor point of the sound stays under the same pixel. One zoom runs at a time; a new one
    cuts the running one off where it stands. Owned by the area, which it must not outlive.
*/
class QLAnimatorHelper
{
public:
    using Juggler = QLAnimatableJuggler<QLAnimatorHelper>;

    explicit QLAnimatorHelper (QLOverviewArea& area);
    ~QLAnimatorHelper();

    /** Runs the zoom from where it stands to endFraction in `seconds` (linear), keeping
        anchorPosition under anchorPixel; `done` is set to true when it completes. */
    void animate (float endFraction, float anchorPosition, int anchorPixel, juce::Value& done, float seconds);

    /** A gesture's zoom: the end fraction from `endFraction`, the anchor pixel from the event's
        x relative to `relativeTo`, over 0.2 seconds. */
    void gestureZoom (boost::function<float()> endFraction, float anchorPosition, const juce::MouseEvent& event,
                      juce::Value& done, juce::Component* relativeTo);

    void setZoomAndPosition (float fraction, float anchorPosition, int anchorPixel, int reservedPixels);
    float getZoom() const;
    void markFinished();

    Juggler& getJuggler() noexcept  { return *juggler; }

private:
    Juggler::Ptr juggler;
    QLOverviewArea& area;
    juce::Value completionFlag;

    JUCE_DECLARE_WEAK_REFERENCEABLE (QLAnimatorHelper)
    JUCE_DECLARE_NON_COPYABLE (QLAnimatorHelper)
};
