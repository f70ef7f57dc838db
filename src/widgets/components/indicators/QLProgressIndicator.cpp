/*
 * Builds the spinner picture once and then animates it through a single step number. Visibility
 * changes start and stop the timer, each tick moves the step and asks for a repaint, and paint
 * turns the picture by that step. Resizing fits the picture to the bounds, so paint only has to
 * add the rotation.
 */
#include "widgets/components/indicators/QLProgressIndicator.h"

namespace
{
    // Six spokes fading round the circle, drawn in a 100 x 100 box.
    std::unique_ptr<juce::Drawable> makeSpinnerDrawable()
    {
        auto composite = std::make_unique<juce::DrawableComposite>();
        for (int i = 0; i < 6; ++i)
        {
            juce::Path spoke;
            spoke.addRoundedRectangle (44.0f, 4.0f, 12.0f, 30.0f, 6.0f);
            spoke.applyTransform (juce::AffineTransform::rotation ((float) i * juce::MathConstants<float>::pi / 3.0f, 50.0f, 50.0f));
            auto path = std::make_unique<juce::DrawablePath>();
            path->setPath (spoke);
            // Opacity climbs from 0.25 for spoke 0 to 1.0 for spoke 5, so the turn can be seen.
            path->setFill (juce::Colours::white.withAlpha (0.25f + 0.15f * (float) i));
            // The composite deletes its children, hence the release.
            composite->addAndMakeVisible (path.release());
        }
        composite->setBoundingBox (juce::Rectangle<float> (0.0f, 0.0f, 100.0f, 100.0f));
        return composite;
    }
}

QLProgressIndicator::QLProgressIndicator()
    : spinner (makeSpinnerDrawable())
{
    setInterceptsMouseClicks (false, false);
}

QLProgressIndicator::~QLProgressIndicator()
{
    stopTimer();
}

void QLProgressIndicator::advance()
{
    // Step 11 wraps to 0; twelve steps of 60 degrees are two whole turns, so the picture does not
    // jump.
    step = (step + 1) % 12;
    repaint();
}

void QLProgressIndicator::visibilityChanged()
{
    if (isShowing() || isVisible())
        startTimer (tickMs);
    else
        stopTimer();
}

void QLProgressIndicator::resized()
{
    if (spinner != nullptr)
        spinner->setTransformToFit (getLocalBounds().toFloat(), juce::RectanglePlacement::centred);
}

void QLProgressIndicator::paint (juce::Graphics& g)
{
    if (spinner == nullptr)
        return;
    const auto centre = getLocalBounds().toFloat().getCentre();
    spinner->draw (g, 1.0f, juce::AffineTransform::rotation ((float) step * juce::MathConstants<float>::pi / 3.0f,
                                                             centre.x, centre.y));
}
