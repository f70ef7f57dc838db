#pragma once

#include "QLJuce.h"
#include "waveform/services/QLYogaAnimator.h"
#include "widgets/buttons/QLInterfaceButton.h"
#include "widgets/components/HelpComponent.h"

#include <functional>
#include <memory>

class QLFlexNode;

/**
    The transfer options panel, which is also the "Transfers" page of the preferences window.
    It lays itself out with a flexbox tree, sets its height to the layout's plus 70 and then
    calls onResized, through which the window fits its height to the page.

    So far the page holds its naming help: the "namingHelp" toggle on the naming row slides the
    help viewport under it open (200 pixels) or shut in 0.2 seconds. The other blocks of the
    page are laid out as empty cells of their final sizes, to be filled with the format,
    spotting, path, naming and channel controls when the transfer settings are built. Made by
    the controller's page factory and owned by the window's tab holder.
*/
class QLTransferOptionsComponent : public juce::Component
{
public:
    QLTransferOptionsComponent();
    ~QLTransferOptionsComponent() override;

    std::function<void()> onResized;

    /** Stops every running layout animation of the program (they share one driver), then
        animates the help node's height from where it stands to 200 (show) or 0 along t³ in
        0.2 seconds, laying the page out on every frame and once more at the end. */
    void showNamingHelp (bool show);

    static constexpr float namingHelpOpenHeight = 200.0f;
    static constexpr double namingHelpSeconds = 0.2;

    QLFlexNode* getNamingHelpNode() const noexcept        { return namingHelpNode; }
    juce::Viewport& getNamingHelpViewport() noexcept      { return namingHelpViewport; }
    HelpComponent& getNamingHelp() noexcept               { return namingHelp; }
    QLInterfaceButton& getNamingHelpButton() noexcept     { return namingHelpButton; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void buildLayout();

    HelpComponent namingHelp;
    juce::Viewport namingHelpViewport;   // views namingHelp without owning it
    QLInterfaceButton namingHelpButton { "namingHelp", true };

    QLFlexNode* rootNode = nullptr;
    QLFlexNode* namingHelpNode = nullptr;
    std::unique_ptr<QLYogaAnimator> namingHelpAnimator;
    QLAnimatableJuggler<QLYogaAnimator>::Ptr layoutAnimations;

    JUCE_DECLARE_NON_COPYABLE (QLTransferOptionsComponent)
};
