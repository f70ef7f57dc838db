#pragma once

#include "QLJuce.h"
#include "controller/services/playerAttributes.h"
#include "search/overview/QLTrackRoundedTextButton.h"
#include "search/overview/TrackLabelHolder.h"
#include "waveform/services/QLAnimatable.h"

#include <boost/signals2/signal.hpp>

#include <memory>

/**
    The channel picker of the additional overview strip: one toggle per channel ("leg") of the
    file in the player, named from its "ixmlTrackLayout", else its "ChannelLayout", else "Track
    n"; a click chooses that channel alone, Ctrl adds or removes one, Shift fills the run up to
    the nearest chosen channel. The choice is kept while the same file is loaded again, taken
    from a stored monitor matrix, and, with the lock on, carried over by name to the next file.
    The expand button shows or hides the buttons. Owned by QLAdditionalOverview, which forwards
    its signals.
*/
class LegPicker : public juce::Component,
                  private juce::Button::Listener
{
public:
    static constexpr int buttonSpacing = 8;

    LegPicker();
    ~LegPicker() override;

    /** (channel, on, byUser, exclusive) */
    boost::signals2::signal<void (int, bool, bool, bool)> channelToggled;
    boost::signals2::signal<void()> monitorMatrixFound;

    void setCurrentFile (const playerAttributes& record);

    /** Shows (true) or hides the channel buttons. */
    void setOpen (bool shouldBeOpen);
    bool isOpen() const  { return (bool) openState.getValue(); }
    /** While the channel buttons fade in, the expand button is ignored. */
    bool isAnimating() const noexcept  { return animating; }
    void setRemember (bool shouldRemember)  { remember = shouldRemember; if (lockButton) lockButton->setToggleState (shouldRemember, juce::dontSendNotification); }

    const juce::OwnedArray<QLTrackRoundedTextButton>& getChannelButtons() const noexcept  { return channelButtons; }
    QLTrackRoundedTextButton* findChannelButton (int channel) const;
    juce::BigInteger getChosenChannels() const  { return chosen; }
    juce::StringArray getChannelNames() const  { return names; }
    juce::StringArray getRememberedNames() const  { return rememberedNames; }
    juce::Component& getPager() noexcept  { return pager; }
    TrackLabelHolder& getHolder() noexcept  { return holder; }
    juce::DrawableButton* getExpandButton() const noexcept  { return expandButton.get(); }
    juce::DrawableButton* getLockButton() const noexcept  { return lockButton.get(); }

    /** A click on a channel button with these modifiers (what a mouse click does). */
    void clickChannel (int channel, juce::ModifierKeys mods);

    void resized() override;

private:
    void buttonClicked (juce::Button* button) override;
    void rebuildButtons();
    void createExpandAndLock();
    void toggleChannel (int channel, bool exclusive, bool byUser);
    void switchOn (int channel, bool byUser);
    void updateRememberedNames();
    bool isSameFile (const playerAttributes& record) const;
    bool applyStoredMatrix();

    juce::Value openState { juce::var (true) };
    playerAttributes current;
    bool hasCurrent = false;
    juce::StringArray names;
    bool animating = false;
    int fadeGeneration = 0;
    juce::ReferenceCountedObjectPtr<QLAnimatableJuggler<float>> juggler { QLAnimatableJuggler<float>::getInstance() };
    std::unique_ptr<juce::DrawableButton> expandButton, lockButton;
    juce::BigInteger chosen;
    juce::StringArray rememberedNames;
    bool remember = false;
    juce::Component pager;
    TrackLabelHolder holder;
    juce::OwnedArray<QLTrackRoundedTextButton> channelButtons;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LegPicker)
};
