#pragma once

#include "QLJuce.h"

#include <boost/function.hpp>

/**
    Keeps the regions of the loaded sound written into its file: attached to a file and its
    regions tree, it writes the tree into the file about one second after the last change (a
    change made while the tree's "recall" property is set is a recall, not an edit, and is not
    written). Attaching another file first writes what is pending for the previous one.

    A member of the application controller; message thread only. The writing itself is the
    sampler presets' (`writer`); without one nothing is written.
*/
class QLFerriteRegionEmbedder : private juce::Timer,
                                private juce::ValueTree::Listener
{
public:
    using Writer = boost::function<void (const juce::File&, const juce::ValueTree&)>;

    QLFerriteRegionEmbedder() = default;
    ~QLFerriteRegionEmbedder() override;

    void attach (const juce::File& file, juce::ValueTree regions);
    void detach();

    bool hasPendingWrite() const noexcept  { return isTimerRunning(); }
    juce::File getAttachedFile() const  { return file; }

    Writer writer;

private:
    void writePending();
    void timerCallback() override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override  { changed(); }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override               { changed(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override        { changed(); }
    void changed();

    juce::File file;
    juce::ValueTree regions;

    JUCE_DECLARE_NON_COPYABLE (QLFerriteRegionEmbedder)
};
