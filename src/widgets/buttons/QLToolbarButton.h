#pragma once

#include "QLJuce.h"

#include <memory>

/** A toolbar item that shows a picture, with a second picture while it is toggled on; pressed,
    the picture is veiled in half-transparent white, and disabled it is drawn at half opacity.
    Its label (when it has one) is drawn by the toolbar's look-and-feel. Made by a toolbar item
    factory and owned by the toolbar. */
class QLToolbarButton : public juce::ToolbarItemComponent
{
public:
    /** The toggled picture may be null; both pictures are owned by the button. */
    QLToolbarButton (int itemId, const juce::String& label, std::unique_ptr<juce::Drawable> normalImage,
                     std::unique_ptr<juce::Drawable> toggledOnImage);
    ~QLToolbarButton() override;

    /** A size (0 for none) that is the preferred, minimum and maximum size at once. */
    void setFixedSize (int size)  { fixedSize = size; }

    /** The picture shown now (a child of the button), null when none. */
    juce::Drawable* getCurrentImage() const noexcept  { return currentImage; }
    float getLabelWidth() const noexcept   { return labelWidth; }
    float getLabelHeight() const noexcept  { return labelHeight; }

    bool getToolbarItemSizes (int toolbarDepth, bool isVertical, int& preferredSize, int& minSize, int& maxSize) override;
    void paintButtonArea (juce::Graphics&, int width, int height, bool isMouseOver, bool isMouseDown) override;
    void contentAreaChanged (const juce::Rectangle<int>&) override;
    void buttonStateChanged() override;
    void resized() override;
    void enablementChanged() override;

private:
    void updateDrawable();
    void placeDrawable();

    std::unique_ptr<juce::Drawable> normal, toggledOn;
    juce::Drawable* currentImage = nullptr;
    float labelWidth = 0.0f, labelHeight = 0.0f;
    int fixedSize = 0;

    JUCE_DECLARE_NON_COPYABLE (QLToolbarButton)
};
