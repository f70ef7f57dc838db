#pragma once

#include "QLJuce.h"
#include "controller/loadedsound/playerAttributes.h"
#include "search/overview/QLTrackRoundedTextButton.h"
#include "search/overview/TrackLabelHolder.h"
#include "waveform/animation/QLAnimatable.h"
#include "widgets/components/QLComponentPager.h"

#include <memory>

class QLAdditionalOverview;

/**
    The channel picker of the additional overview strip: one toggle per channel ("leg") of the
    file in the player, named from its "ixmlTrackLayout", else its "ChannelLayout", else "Track
    n"; a click chooses that leg alone, Ctrl adds or removes one, Shift fills the run up to the
    nearest chosen leg. The choice is kept while the same file is loaded again, preselected from
    a stored monitor matrix ("_monitormatrix"), and, with the lock on, carried over by name to
    the next file. The expand button fades the legs in and out.

    Every change is raised on the nearest ancestor QLAdditionalOverview (channelToggled,
    monitorMatrixFound); a picker outside a strip still changes its state but tells nobody.
    Owned by QLAdditionalOverview. Message thread only.
*/
class LegPicker : public juce::Component,
                  private juce::Button::Listener
{
public:
    static constexpr int legSpacing = 8;

    LegPicker();
    ~LegPicker() override;

    /** The file now in the player; the same file with the same layouts changes nothing. */
    void setCurrentFile (const playerAttributes& record);

    /** Fades the legs in (true) or out over 0.2 s on the pickers' shared juggler. */
    void setExpanded (bool expand);
    bool isExpanded() const  { return (bool) expanded.getValue(); }
    /** True from an expanding fade's start to its end; the expand button is ignored then. */
    bool isFadingIn() const noexcept  { return fadingIn; }
    /** What the lock button does: re-choose the last clicked labels on the next file. */
    void setRememberSelection (bool shouldRemember);
    bool getRememberSelection() const noexcept  { return rememberSelection; }

    /** A click on a leg's toggle with these modifiers: what the toggle's click does with the
        modifiers held at the time. */
    void clickLeg (int leg, juce::ModifierKeys mods);

    const juce::OwnedArray<QLTrackRoundedTextButton>& getLegButtons() const noexcept  { return legButtons; }
    /** The toggle whose "id" is the leg, or null. */
    QLTrackRoundedTextButton* findLegButton (int leg) const;
    juce::BigInteger getSelectedLegs() const  { return selectedLegs; }
    juce::StringArray getLabels() const  { return labels; }
    /** The texts of the toggles that are on, in leg order. */
    juce::StringArray getSelectedLabels() const;
    juce::StringArray getRememberedLabels() const  { return rememberedLabels; }
    QLComponentPager& getPager() noexcept  { return pager; }
    TrackLabelHolder& getHolder() noexcept  { return holder; }
    juce::DrawableButton* getExpandButton() const noexcept  { return expandButton.get(); }
    juce::DrawableButton* getRememberButton() const noexcept  { return rememberButton.get(); }

    /** The juggler all pickers fade on (one per process while a picker exists). */
    using Juggler = QLAnimatableJuggler<juce::Component>;

    void resized() override;

private:
    void buttonClicked (juce::Button* button) override;
    bool isSameFile (const playerAttributes& record) const;
    void rebuildLegs();
    void createExpandButton (juce::Colour colour);
    void createRememberButton (juce::Colour colour);
    void createLegButtons();
    void preselectFromMatrix();
    void reselectLabels (const juce::StringArray& wanted);
    void legButtonToggled (QLTrackRoundedTextButton* button, bool userAction, bool exclusive);
    void flipAndToggle (QLTrackRoundedTextButton* button, bool exclusive);
    QLAdditionalOverview* findOverview() const;

    juce::Value expanded { juce::var (true) };
    playerAttributes current;
    juce::StringArray labels;
    bool fadingIn = false;
    Juggler::Ptr juggler { Juggler::getInstance() };
    std::unique_ptr<juce::DrawableButton> expandButton, rememberButton;
    juce::BigInteger selectedLegs;
    juce::StringArray rememberedLabels;
    bool rememberSelection = false;
    QLComponentPager pager;
    juce::OwnedArray<QLTrackRoundedTextButton> legButtons;
    TrackLabelHolder holder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LegPicker)
};
