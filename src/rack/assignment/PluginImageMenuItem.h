#pragma once

#include "QLJuce.h"

/** One item of a tag submenu: the plug-in's name, with the picture of its editor on the left when
    pictures are on (and the maker under the name while highlighted). */
class PluginImageMenuItem : public juce::PopupMenu::CustomComponent
{
public:
    PluginImageMenuItem (const juce::ValueTree& plug, bool showPictures, const juce::Image& picture);
    /** With the picture still encoded (an image file's bytes): it is decoded when the item is
        first measured or drawn, so that a menu of many pictures is built without decoding
        those of submenus never opened. Bytes that do not decode give no picture. */
    PluginImageMenuItem (const juce::ValueTree& plug, bool showPictures, const juce::MemoryBlock& encodedPicture);

    void getIdealSize (int& idealWidth, int& idealHeight) override;
    void paint (juce::Graphics& g) override;

    const juce::ValueTree& getPlug() const noexcept  { return plug; }
    const juce::Image& getPicture();

private:
    juce::ValueTree plug;
    bool showPictures;
    juce::Image picture;
    juce::MemoryBlock encoded;
    juce::GlyphArrangement nameGlyphs;
    int nameWidth = 0;
};
