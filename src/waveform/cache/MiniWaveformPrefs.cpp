/*
 * Fills the picture settings from the "mini" child at construction and re-reads a setting when its
 * property changes, so both paths share one set of defaults.
 */
#include "waveform/cache/MiniWaveformPrefs.h"

namespace
{
// Colours are stored as hexadecimal ARGB text: "ff00ff00" becomes 0xff00ff00, an opaque green. A
// missing property arrives as void and takes the fallback.
juce::Colour miniPrefsColour (const juce::var& value, juce::uint32 fallback)
{
    return value.isVoid() ? juce::Colour (fallback) : juce::Colour ((juce::uint32) value.toString().getHexValue64());
}
}

MiniWaveformPrefs::MiniWaveformPrefs (const juce::ValueTree& preferenceTree)
    : tree (preferenceTree.getChildWithName ("mini"))
{
    if (! tree.isValid())
        return;
    for (const auto* name : { "width", "height", "visible", "waveformColour", "positionLineColour", "largeSpectralEnabled" })
        readProperty (name);
    tree.addListener (this);
}

MiniWaveformPrefs::~MiniWaveformPrefs()
{
    tree.removeListener (this);
}

void MiniWaveformPrefs::readProperty (const juce::Identifier& property)
{
    // A property removed later also arrives here, as void, and so falls back to its default.
    const auto value = tree.getProperty (property);
    if (property == juce::Identifier ("width"))
        width = value.isVoid() ? 100 : (int) value;
    else if (property == juce::Identifier ("height"))
        height = value.isVoid() ? 50 : (int) value;
    else if (property == juce::Identifier ("visible"))
        visible = value.isVoid() ? false : (bool) value;
    else if (property == juce::Identifier ("waveformColour"))
        waveformColour = miniPrefsColour (value, 0xffd3d3d3);
    else if (property == juce::Identifier ("positionLineColour"))
        positionLineColour = miniPrefsColour (value, 0xff00ff00);
    else if (property == juce::Identifier ("largeSpectralEnabled"))
        largeSpectralEnabled = value.isVoid() ? false : (bool) value;
}

void MiniWaveformPrefs::valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& property)
{
    // A ValueTree listener also hears changes in nested children, whose properties could share
    // these names.
    if (changed == tree)
        readProperty (property);
}
