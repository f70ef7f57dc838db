#pragma once

#include "QLJuce.h"
#include "app/preferences/QLValueTreePropertyChangeListener.h"

#include <boost/signals2/signal.hpp>

#include <atomic>

/**
    The identified-audio layer of the overview container: the spans of sound that silence
    identification found (the sound's "ident" tree, children with "inpoint" and "outpoint"
    fractions) shaded over the waveform, with a 10-pixel bar for each along the bottom edge. A
    press on a bar emits identClicked, which the container turns into the play range. The
    container owns it (component ID "ident"), clears it on reset and makes regions from its
    spans.

    Its colour is the colour tree's "identColor", kept as its own text-button colour so that the
    bars inherit it. setIdentTree may come from the identification's worker thread: the tree is
    carried to the message thread and stored there, so painting never reads a tree that another
    thread is replacing.
*/
class QLIdentAudioDisplay : public juce::Component,
                            private QLValueTreePropertyChangeListener
{
public:
    /** One span's bar along the bottom edge; its span is in its properties. */
    class IdentMarker : public juce::Component
    {
    public:
        IdentMarker() = default;
        ~IdentMarker() override;
        void mouseDown (const juce::MouseEvent& e) override;
        void paint (juce::Graphics& g) override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IdentMarker)
    };

    /** `colours`: the application's colour tree with "identColor" (may be invalid). */
    explicit QLIdentAudioDisplay (const juce::ValueTree& colours);
    ~QLIdentAudioDisplay() override;

    /** A bar was pressed: its span. */
    boost::signals2::signal<void (float start, float end)> identClicked;

    /** Shows the spans; from another thread the tree is posted to the message thread. The
        latest call wins, whichever thread it came from. */
    void setIdentTree (const juce::ValueTree& spans);
    juce::ValueTree getIdentTree() const  { return spans; }

    juce::Colour getIdentColour() const noexcept  { return identColour; }
    /** The shade's colour: the ident colour with a colour tree, else dark red; alpha 0.1. */
    juce::Colour getShadeColour() const;
    const juce::OwnedArray<IdentMarker>& getBars() const noexcept  { return bars; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void storeAndRebuild (const juce::ValueTree& tree);
    void rebuildBars();

    juce::ValueTree spans;
    juce::ValueTree colours;
    juce::Colour identColour { 0xffffffff };
    juce::OwnedArray<IdentMarker> bars;
    std::atomic<juce::uint32> latestCall { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QLIdentAudioDisplay)
};
