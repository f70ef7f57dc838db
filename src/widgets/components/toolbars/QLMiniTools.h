#pragma once

#include "QLJuce.h"

#include <functional>

class QLInterfaceButton;

/**
    The small transport bar of the overview area ("minitools"): seven 23 x 23 icon buttons for
    continuous play, locate to selection, play/pause, reveal, transfer, spot to DAW and the tools
    menu. The first six are bound to their commands on the global command manager and show the
    commands' ticked flags; the seventh opens a menu of playback options and the two fade-out
    lengths. The overview area creates it with no arguments, owns it and places it over its
    display.
*/
class QLMiniTools : public juce::Component
{
public:
    QLMiniTools();
    ~QLMiniTools() override;

    /** Makes the labelled fade-length slider of the tools menu, its value referring to the given
        preference. The audition controls own that slider; the overview area, which sits above
        them, installs this before it builds the bar. Without it the menu shows no sliders. */
    using FadeControlFactory = std::function<std::unique_ptr<juce::Component> (const juce::String& label, juce::Value value)>;
    static void setFadeControlFactory (FadeControlFactory factory);

    static constexpr int numButtons = 7;
    QLInterfaceButton* getButton (int index) const;

    /** Fills `menu` with the tools menu's items; the two fade sliders go into `fades`, which must
        outlive the menu. The link icon follows `selectionLink` as it is now. */
    void buildToolsMenu (juce::PopupMenu& menu, std::vector<std::unique_ptr<juce::Component>>& fades);

    /** Shows the tools menu and waits for it to close; the sliders write their preferences
        while it is open. */
    virtual void showToolsMenu();

    void paint (juce::Graphics&) override {}
    /** Child i at (20 x i, 3), keeping its own size: neighbouring 23-pixel buttons overlap. */
    void resized() override;

private:
    std::unique_ptr<QLInterfaceButton> continuousButton, playBeginButton, playButton, revealButton,
                                       downloadButton, spotButton, toolButton;
    juce::ApplicationCommandManager* commandManager = nullptr;

    JUCE_DECLARE_NON_COPYABLE (QLMiniTools)
};
