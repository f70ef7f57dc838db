#pragma once

#include "QLJuce.h"
#include "app/preferences/QLValueTreePropertyChangeListener.h"
#include "transfer/views/QLTransferPathLabel.h"
#include "waveform/animation/QLYogaAnimator.h"
#include "widgets/buttons/QLHelpButton.h"
#include "widgets/buttons/QLIconButton.h"
#include "widgets/buttons/QLInterfaceButton.h"
#include "widgets/components/HelpComponent.h"

#include <functional>
#include <memory>

class QLFlexNode;

/**
    The "Transfers" page of the preferences window ("TRANSFER PREFERENCES"): every transfer
    setting, each control bound straight to its property of valuePrefs (no copy, no OK or
    Cancel): a change here is written at once, a change made elsewhere shows at once. The three
    format menus are driven by hand: they show the stored value when it is one of theirs, write
    their entry back once the message loop runs (so an unlisted stored value becomes the first
    entry), and show no selection for an unlisted value set later.

    It lays itself out with a flexbox tree, sets its height to the layout's plus 70 and then
    calls onResized, through which the window fits its height to the page. The naming help and
    the split-file options open and shut in 0.2 seconds on the program's shared layout
    animations. Behind the naming and folder buttons: the naming-preset menu, the recent
    transfer folders, the folder chooser and the reveal. Made by the controller's page factory
    and owned by the window's tab holder; message thread only.
*/
class QLTransferOptionsComponent : public juce::Component,
                                   public juce::ComboBox::Listener,
                                   public QLValueTreePropertyChangeListener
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
    static constexpr float splitOptionsOpenHeight = 60.0f;

    /** The naming-preset menu: "Save", the delete entry, a separator, the presets from id 10. */
    juce::PopupMenu makeNamingPresetMenu();
    /** What a choice of the naming-preset menu does (0: nothing). */
    void namingPresetChosen (int itemId);
    /** Shows the naming-preset menu at the mouse and carries out the choice. */
    void buildNamingPresets();

    /** The recent folders other than the current one, in list order (missing ones included). */
    static std::shared_ptr<juce::StringArray> recentTransferPaths();
    /** The menu of those that exist, item 10 + their position. */
    static juce::PopupMenu makeRecentPathsMenu (const juce::StringArray& paths);
    void recentPathChosen (int itemId, const juce::StringArray& paths);
    void showRecentTransferPaths();
    void revealTransferPath();

    QLFlexNode* getNamingHelpNode() const noexcept        { return namingHelpNode; }
    QLFlexNode* getSplitOptionsNode() const noexcept      { return splitOptionsNode; }
    juce::Viewport& getNamingHelpViewport() noexcept      { return namingHelpViewport; }
    HelpComponent& getNamingHelp() noexcept               { return namingHelp; }
    QLInterfaceButton& getNamingHelpButton() noexcept     { return namingHelpButton; }
    juce::ComboBox& getSampleRateMenu() noexcept          { return sampleRateMenu; }
    juce::ComboBox& getBitDepthMenu() noexcept            { return bitDepthMenu; }
    juce::ComboBox& getFileTypeMenu() noexcept            { return fileTypeMenu; }
    juce::ComboBox& getAlteredPositionMenu() noexcept     { return alteredPositionMenu; }
    juce::Label& getSampleRateCaption() noexcept          { return sampleRateCaption; }
    juce::Label& getBitDepthCaption() noexcept            { return bitDepthCaption; }
    juce::Label& getHandleSizeCaption() noexcept          { return handleSizeCaption; }
    juce::Label& getPathCaption() noexcept                { return pathCaption; }
    juce::Slider& getHandleSizeSlider() noexcept          { return handleSizeSlider; }
    juce::Slider& getPluginTailSlider() noexcept          { return pluginTailSlider; }
    juce::Slider& getSpotSpacingSlider() noexcept         { return spotSpacingSlider; }
    juce::Slider& getFilenameLimitSlider() noexcept       { return filenameLimitSlider; }
    juce::Label& getSchemeText() noexcept                 { return schemeText; }
    QLTransferPathLabel& getPathLabel() noexcept          { return pathLabel; }
    juce::ToggleButton& getInterleavedToggle() noexcept   { return interleavedToggle; }
    juce::ToggleButton& getSplitNamesToggle() noexcept    { return ixmlNamesToggle; }
    juce::ToggleButton& getStreamsToggle() noexcept       { return streamsToggle; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void comboBoxChanged (juce::ComboBox*) override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;

private:
    void buildLayout();
    void makeCaption (juce::Label& label, const juce::String& text, const juce::String& ending);
    void bindToggle (juce::ToggleButton& toggle, const juce::String& text, const juce::Identifier& key);
    void bindSlider (juce::Slider& slider, double maximum, double step, const juce::String& suffix, const juce::Identifier& key);
    void bindText (juce::Label& label, const juce::Identifier& key);
    void selectStored (juce::ComboBox& menu, const juce::Identifier& key, juce::NotificationType);
    void updateHandleSizeEnablement();
    void updateRateDepthEnablement();
    void animateSplitOptions();

    juce::ValueTree options;
    juce::Value lastPreset;
    const juce::Array<int> sampleRates { 44100, 48000, 88200, 96000, 192000 };
    const juce::Array<int> bitDepths { 16, 24 };
    const juce::StringArray fileTypes { "Broadcast Wave:wav", "AIFF:aif", "FLAC:flac", "AAF(Avid):aaf" };

    QLHelpButton helpButton { "prefs-transfers", juce::Colour (0xff8ce8fc) };
    juce::ToggleButton sourceRateDepthToggle, spotAsRegionToggle, interleavedToggle, ixmlNamesToggle, streamsToggle,
                       referenceOriginalToggle, decodeMSToggle, monoSuffixToggle, activateDAWToggle, zeroSelectionToggle,
                       embedMetadataToggle;
    juce::Label sampleRateCaption { "srlabel" }, bitDepthCaption { "bdlabel" }, fileTypeCaption { "ftlabel" },
                handleSizeCaption { "hslabel" }, pluginTailCaption { "vstlabel" }, spotSpacingCaption { "spotSpacelabel" },
                filenameLimitCaption { "limitlabel" }, pathCaption { "pathlabel" }, revealCaption { "reveallabel" },
                schemeCaption { "schemelabel" }, regionSchemeCaption { "schemelabel" }, alteredCaption { "alteredLabel" },
                schemeText { "scheme" }, regionSchemeText { "rscheme" }, alteredText { "altered" }, iqHelp { "iqHelp" };
    juce::ComboBox sampleRateMenu, bitDepthMenu, fileTypeMenu, alteredPositionMenu;
    juce::Slider handleSizeSlider, pluginTailSlider, spotSpacingSlider, filenameLimitSlider;
    QLInterfaceButton recentsButton { "recents", false }, folderButton { "folder", false }, revealButton { "reveal", false },
                      presetButton { "namingSave", false };
    QLTransferPathLabel pathLabel;
    std::unique_ptr<QLIconButton> iqButton;

    HelpComponent namingHelp;
    juce::Viewport namingHelpViewport;   // views namingHelp without owning it
    QLInterfaceButton namingHelpButton { "namingHelp", true };

    QLFlexNode* rootNode = nullptr;
    QLFlexNode* namingHelpNode = nullptr;
    QLFlexNode* splitOptionsNode = nullptr;
    QLFlexNode* pathBoxNode = nullptr;
    std::unique_ptr<QLYogaAnimator> namingHelpAnimator, splitOptionsAnimator;
    QLAnimatableJuggler<QLYogaAnimator>::Ptr layoutAnimations;
    QLAnimatableJuggler<juce::Component>::Ptr componentAnimations;

    JUCE_DECLARE_NON_COPYABLE (QLTransferOptionsComponent)
};
