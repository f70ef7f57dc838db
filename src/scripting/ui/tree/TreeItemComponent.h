#pragma once

#include "QLJuce.h"

class LuaTreeViewItem;

/** The row of a script tree item: its folder or playlist icon and text, and for playlists the
    download and info buttons. Clicks elsewhere go to the tree view. Made by its item for the
    tree view, which owns it. */
class TreeItemComponent : public juce::Component
{
public:
    explicit TreeItemComponent (LuaTreeViewItem& owner);

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;

    LuaTreeViewItem& item;
    std::unique_ptr<juce::DrawableButton> downloadButton, infoButton;
};
