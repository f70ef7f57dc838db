#pragma once

#include "QLJuce.h"

#include <memory>

/** A toolbar button that asks for more room than the icon ("Re-Arrange", "Tag Plugins"). */
class DSPToolbarButton : public juce::ToolbarButton
{
public:
    DSPToolbarButton (int itemId, const juce::String& text, std::unique_ptr<juce::Drawable> normalImage);

    bool getToolbarItemSizes (int toolbarDepth, bool isVertical, int& preferredSize, int& minSize, int& maxSize) override;

    int preferredWidth = 60;
};
