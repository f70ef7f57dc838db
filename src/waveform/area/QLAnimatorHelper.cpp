/*
 * Runs an overview area's zoom as one animated float, the visible fraction: the animation reads it
 * through getZoom and writes it through setZoomAndPosition, and completion sets the caller's
 * juce::Value through markFinished. gestureZoom works out the end fraction and the anchor pixel,
 * then hands over to animate.
 */
#include "waveform/area/QLAnimatorHelper.h"

#include "waveform/area/QLOverviewArea.h"

QLAnimatorHelper::QLAnimatorHelper (QLOverviewArea& owner)
    : juggler (Juggler::getInstance()), area (owner)
{
}

QLAnimatorHelper::~QLAnimatorHelper()
{
    // The animations hold callbacks that capture this, so they go before the members those
    // callbacks use.
    juggler->removeAll();
    masterReference.clear();
    completionFlag.referTo (juce::Value());
}

void QLAnimatorHelper::animate (float endFraction, float anchorPosition, int anchorPixel, juce::Value& done, float seconds)
{
    juggler->removeAll();

    auto* animation = new QLAnimatable<QLAnimatorHelper> (this, seconds, &QLEasing::linear);
    // From here on markFinished writes to this caller's value, no longer to the previous zoom's.
    completionFlag.referTo (done);
    animation->onComplete = [this] { markFinished(); };
    animation->addProperty ([this, anchorPosition, anchorPixel] (float v) { setZoomAndPosition (v, anchorPosition, anchorPixel, 0); },
                            [this] { return getZoom(); },
                            endFraction);

    juggler->add (animation);
    juggler->restart();
}

void QLAnimatorHelper::gestureZoom (boost::function<float()> endFraction, float anchorPosition, const juce::MouseEvent& event,
                                    juce::Value& done, juce::Component* relativeTo)
{
    if (! endFraction)
    {
        jassertfalse;   // a gesture zoom needs its end
        return;
    }

    const int pixel = relativeTo != nullptr ? event.getEventRelativeTo (relativeTo).x : event.x;
    animate (endFraction(), anchorPosition, pixel, done, 0.2f);
}

void QLAnimatorHelper::setZoomAndPosition (float fraction, float anchorPosition, int anchorPixel, int reservedPixels)
{
    // Zoom first: the scroll offset is computed from the container width, which setZoom changes.
    area.setZoom (fraction, reservedPixels);
    area.scrollToFraction (anchorPosition, anchorPixel);
}

float QLAnimatorHelper::getZoom() const
{
    return area.getZoom();
}

void QLAnimatorHelper::markFinished()
{
    completionFlag = true;
}
