#pragma once

#include "QLJuce.h"

/** One item of a tag submenu: the plug-in's name, with the picture of its editor on the left when
    pictures are on (and the maker under the name while highlighted). */
class PluginImageMenuItem : public juce::PopupMenu::CustomComponent
{
public:
    PluginImageMenuItem (const juce::ValueTree& plug, bool showPictures, const juce::Image& picture);

    void getIdealSize (int& idealWidth, int& idealHeight) override;
    void paint (juce::Graphics& g) override;

    const juce::ValueTree& getPlug() const noexcept  { return plug; }
    const juce::Image& getPicture() const noexcept   { return picture; }

private:
    juce::ValueTree plug;
    bool showPictures;
    juce::Image picture;
    juce::GlyphArrangement nameGlyphs;
    int nameWidth = 0;
};
