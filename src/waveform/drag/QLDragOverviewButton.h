#pragma once

#include "QLJuce.h"
#include "controller/loadedsound/playerAttributes.h"

#include <boost/optional.hpp>
#include <boost/signals2/signal.hpp>

#include <memory>

class DelayTimer;
class QLOverviewBridgeTransfer;

/**
    The small button over the overview's selection that drags the sound now shown out of the
    program as a converted file: press and hold starts the conversion (after 150 ms, so that a
    click starts nothing), the button reports the progress while it runs and blinks when the
    file is ready, and dragging then hands the files to the desktop's drag and drop after
    bringing the chosen DAW forward. Releasing before the conversion has finished cancels it
    and deletes what it wrote.

    Owned by the overview overlay, which answers soundRequested with its sound and draws the
    progress. `functions` holds the main window's callables: "player_stop",
    "player_getmatrix", "transfer_url" and optionally "player_getpitch". Message thread only.
*/
class QLDragOverviewButton : public juce::Component,
                             public juce::DragAndDropContainer,
                             public juce::SettableTooltipClient,
                             private juce::Timer
{
public:
    static constexpr int pollMilliseconds = 33;
    static constexpr juce::uint32 blinkMilliseconds = 200;

    explicit QLDragOverviewButton (const juce::ValueTree& functions);
    ~QLDragOverviewButton() override;

    /** The deferred start fired; its handlers are dropped after it, so each hears one start. */
    boost::signals2::signal<void()> transferStarting;
    /** The sound to convert, asked at each press; calling it gives an optional sound, empty
        without a handler (no answer, no conversion). */
    boost::signals2::signal<playerAttributes()> soundRequested;
    /** The conversion's progress 0..1; 0 when idle or done. */
    boost::signals2::signal<void (float)> progressChanged;

    QLOverviewBridgeTransfer& getBridge() noexcept  { return *bridge; }
    float getHighlight() const noexcept  { return highlight; }
    /** A press whose deferred start has not fired yet. */
    bool isStartPending() const noexcept;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

protected:
    bool shouldDropFilesWhenDraggedExternally (const juce::DragAndDropTarget::SourceDetails&, juce::StringArray&, bool&) override
    {
        return false;
    }

private:
    void timerCallback() override;
    juce::var callFunction (const juce::Identifier& name, const juce::Array<juce::var>& arguments) const;
    void startDeferredTransfer (const playerAttributes& sound);

    std::unique_ptr<QLOverviewBridgeTransfer> bridge;
    juce::Path icon;
    float highlight = 0.0f;
    juce::ValueTree functions;
    std::unique_ptr<DelayTimer> pendingStart;
    juce::uint32 lastToggle = 0;
    bool dragging = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QLDragOverviewButton)
};
