/*
 * Shows one of two pictures as a child component, chosen by the toggle state. State and
 * content-area changes go through updateDrawable(), which swaps the child when needed and then
 * calls placeDrawable(); resizing and enabling only need the placing. The button owns both
 * pictures, and currentImage merely points at the one now shown, or at nothing.
 */
#include "widgets/buttons/QLToolbarButton.h"

QLToolbarButton::QLToolbarButton (int itemId, const juce::String& label, std::unique_ptr<juce::Drawable> normalImage,
                                  std::unique_ptr<juce::Drawable> toggledOnImage)
    : juce::ToolbarItemComponent (itemId, label, true),
      normal (std::move (normalImage)),
      toggledOn (std::move (toggledOnImage))
{
    if (label.isNotEmpty())
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (juce::Font (14.0f, juce::Font::bold), label, 0.0f, 0.0f);
        const auto box = glyphs.getBoundingBox (0, -1, true);
        labelWidth = box.getWidth();
        labelHeight = box.getHeight();
    }
    // A click leaves the keys where they were: a toolbar item that takes none would hand them
    // to its toolbar's first control (the folder selector).
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
    // Comes after the label is measured, because placing the picture uses labelHeight.
    updateDrawable();
}

QLToolbarButton::~QLToolbarButton()
{
    if (currentImage != nullptr)
        removeChildComponent (currentImage);
}

// A fixed size overrides everything else. Otherwise, with a depth of 32, a picture 24 wide and a
// label 50 wide, the minimum is 24 and both preferred and maximum are 55; without a label those
// two stay at 32.
bool QLToolbarButton::getToolbarItemSizes (int toolbarDepth, bool, int& preferredSize, int& minSize, int& maxSize)
{
    if (fixedSize > 0)
    {
        preferredSize = minSize = maxSize = fixedSize;
        return true;
    }

    preferredSize = minSize = maxSize = toolbarDepth;
    if (normal != nullptr)
        minSize = (int) normal->getDrawableBounds().getWidth();
    if ((int) labelWidth != 0)
        preferredSize = maxSize = juce::jmax (minSize, (int) labelWidth) + 5;
    jassert (maxSize >= minSize);   // a picture wider than the toolbar is deep
    return true;
}

void QLToolbarButton::paintButtonArea (juce::Graphics&, int, int, bool, bool isMouseDown)
{
    // Only bitmap pictures get the pressed overlay; for other drawables, or no picture, the cast
    // gives null.
    if (auto* image = dynamic_cast<juce::DrawableImage*> (currentImage))
        image->setOverlayColour (isMouseDown ? juce::Colours::white.withAlpha (0.5f) : juce::Colour (0x00000000));
}

void QLToolbarButton::contentAreaChanged (const juce::Rectangle<int>&)   { updateDrawable(); }
void QLToolbarButton::buttonStateChanged()                              { updateDrawable(); }
void QLToolbarButton::resized()                                         { juce::ToolbarItemComponent::resized(); placeDrawable(); }
void QLToolbarButton::enablementChanged()                               { juce::ToolbarItemComponent::enablementChanged(); placeDrawable(); }

void QLToolbarButton::updateDrawable()
{
    // Without a toggled-on picture the normal one serves both states.
    auto* wanted = getToggleState() && toggledOn != nullptr ? toggledOn.get() : normal.get();
    if (wanted != currentImage)
    {
        if (currentImage != nullptr)
            removeChildComponent (currentImage);
        currentImage = wanted;
        if (currentImage != nullptr)
        {
            // Lets clicks on the picture reach the button beneath it.
            currentImage->setInterceptsMouseClicks (false, false);
            addAndMakeVisible (*currentImage);
        }
    }
    placeDrawable();
}

void QLToolbarButton::placeDrawable()
{
    if (currentImage == nullptr)
        return;
    const auto bounds = currentImage->getDrawableBounds();
    const int w = (int) bounds.getWidth(), h = (int) bounds.getHeight();
    const int x = getWidth() / 2 - w / 2;
    // A label moves the picture up by half its height: in a button 48 high with a picture 24 high,
    // y is 12 without a label and 5 with one 14 high.
    const int y = getButtonText().isNotEmpty() ? (int) ((getHeight() - labelHeight) / 2.0f) - h / 2 : getHeight() / 2 - h / 2;
    currentImage->setOriginWithOriginalSize ({ (float) x, (float) y });
    currentImage->setAlpha (isEnabled() ? 1.0f : 0.5f);
}
