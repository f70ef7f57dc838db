#include "metadata/TextEditComponentOutline.h"

#include "tags/services/TextEditComponent.h"

void TextEditComponentOutline::install()
{
    TextEditComponent::outlineUpdater = [] (TextEditComponent& component) { component.updateOutline(); };
}

void TextEditComponent::updateOutline()
{
    repaint();
    // The shadow follows the shape; the next paint renders it for the new one.
    shadowImage = {};
    // Cleared, not appended to: a layout repeated at the same size gives the same single bubble.
    outline.clear();
    arrowTip = { (float) getWidth() * 0.5f, 3.0f };

    const auto editorBounds = editor->getBounds();
    const juce::Rectangle<float> body ((float) (editorBounds.getX() - 5),
                                       (float) (editorBounds.getY() - 5),
                                       (float) juce::jmax (0, editorBounds.getWidth() + 10),
                                       (float) juce::jmax (0, editorBounds.getHeight() + 10));

    outline.addBubble (body, getLocalBounds().toFloat(), arrowTip, 15.0f, 11.2f);
}
