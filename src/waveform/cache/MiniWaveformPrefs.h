#pragma once

#include "QLJuce.h"

/**
    The settings of the results list's waveform pictures, read from the child "mini" of the
    preference tree and kept up to date while that child exists. Owned by the waveform cache.
*/
class MiniWaveformPrefs : private juce::ValueTree::Listener
{
public:
    /** Reads the "mini" child of the tree; defaults throughout when it has none. */
    explicit MiniWaveformPrefs (const juce::ValueTree& preferenceTree);
    ~MiniWaveformPrefs() override;

    int width = 100;
    int height = 50;
    bool visible = false;
    juce::Colour waveformColour { 0xffd3d3d3 };
    juce::Colour positionLineColour { 0xff00ff00 };
    bool largeSpectralEnabled = false;
    juce::ValueTree tree;

private:
    void readProperty (const juce::Identifier& property);
    void valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& property) override;
};
