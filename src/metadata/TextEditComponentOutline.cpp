/*
 * Builds the speech-bubble outline of the floating field editor. install() stores shape() in
 * TextEditComponent's hook.
 */
#include "metadata/TextEditComponentOutline.h"

void TextEditComponentOutline::install()
{
    TextEditComponent::outlineShaper = &TextEditComponentOutline::shape;
}

TextEditComponent::Bubble TextEditComponentOutline::shape (juce::Rectangle<int> localBounds, juce::Rectangle<int> editorBounds)
{
    TextEditComponent::Bubble bubble;
    bubble.arrowTip = { (float) localBounds.getWidth() * 0.5f, 3.0f };

    // An editor at (20, 30) of 200 by 24 gives a body at (15, 25) of 210 by 34; jmax rules out
    // negative sizes.
    const juce::Rectangle<float> body ((float) (editorBounds.getX() - 5),
                                       (float) (editorBounds.getY() - 5),
                                       (float) juce::jmax (0, editorBounds.getWidth() + 10),
                                       (float) juce::jmax (0, editorBounds.getHeight() + 10));

    bubble.outline.addBubble (body, localBounds.toFloat(), bubble.arrowTip, 15.0f, 11.2f);
    return bubble;
}
