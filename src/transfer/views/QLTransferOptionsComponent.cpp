/*
 * Builds the transfer preferences page and keeps its controls in step with the application's
 * valuePrefs tree. Most controls share a Value with a property and need no further code, while the
 * sample rate, bit depth and file type menus are written by comboBoxChanged and refreshed by
 * valueTreePropertyChanged. The constructor binds the controls, then builds the flex tree, then
 * sets a size, because resized works on that tree. resized lays the tree out, derives the page's
 * own height from it and tells the owner through onResized. Two animators change node heights and
 * come back through resized, and the popup menus answer later through callbacks that check the
 * page still exists.
 */
#include "transfer/views/QLTransferOptionsComponent.h"

#include "app/preferences/QLApplication.h"
#include "app/branding/QLCustomization.h"
#include "foundation/util/QLHelpers.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/flex/QLFlexNode.h"
#include "transfer/views/QLFileXfer.h"
#include "sampler/pages/theme/QLDefaultLookAndFeel.h"
#include "widgets/layout/QLYogaLayout.h"
#include "widgets/prefs/QLPrefsFonts.h"

namespace
{
// Shared by the captions, toggles, editable labels, path text and page title.
const juce::Colour transferPageText (0xffe8e8e8);

// A null component gives a bare node, used here for groups and spacers. The new node belongs to
// the tree under its parent, so callers keep plain pointers and the destructor frees the tree from
// its root.
QLFlexNode* transferOptionsAddNode (QLFlexNode* parent, juce::Component* component, float width, float height)
{
    return parent->appendNewChild (component, width, height);
}

// The width stays undefined so that the parent decides it. An undefined height lets the row take
// its height from its contents, as the format and channel rows do.
QLFlexNode* transferOptionsAddRow (QLFlexNode* parent, float height, float marginTop)
{
    auto* row = transferOptionsAddNode (parent, nullptr, QLFlexNode::undefined, height);
    row->setFlexDirection (QLFlexNode::Direction::Row);
    row->setMargin (QLFlexNode::Edge::Top, marginTop);
    return row;
}

// Normal and toggled states get the same path, so a button that toggles keeps its icon. The cell
// is square: 25 for the larger buttons, 15 for the reveal and folder buttons.
void transferOptionsIcon (QLInterfaceButton& button, const juce::String& icon, int cell)
{
    QLInterfaceButtonStyle style;
    style.normalPath = style.toggledPath = QLCustomization::getInstance()->getPath (icon);
    style.fillColour = 0xff8ce8fc;
    style.width = cell;
    style.height = cell;
    button.setStyle (style, false);
}

// Creates the list on first use, so callers get a valid tree even when nothing was saved yet. Its
// children are presets with a "name" and a "value", and its own "lastpreset" property holds the
// index of the preset chosen last.
juce::ValueTree transferNamingPresets()
{
    return QLApplication::getInstance()->extraPrefs.getOrCreateChildWithName ("namingpresets", nullptr);
}

/** The Intelligent Transfers icon: two arrows turning into each other. */
juce::Path transferIQIcon()
{
    juce::Path path;
    // The first arrow points right at height 6 and the second points left at height 12. Both have
    // a shaft 2 thick and a head 6 wide and 4 long.
    path.addArrow ({ 2.0f, 6.0f, 14.0f, 6.0f }, 2.0f, 6.0f, 4.0f);
    path.addArrow ({ 14.0f, 12.0f, 2.0f, 12.0f }, 2.0f, 6.0f, 4.0f);
    return path;
}
}

// The order of the steps matters: iqButton and the toggle bindings must exist before buildLayout
// reads them, and buildLayout must run before setSize, whose call to resized uses the root node.
QLTransferOptionsComponent::QLTransferOptionsComponent()
    : options (QLApplication::getInstance()->valuePrefs),
      pathLabel (options),
      layoutAnimations (QLAnimatableJuggler<QLYogaAnimator>::getInstance()),
      componentAnimations (QLAnimatableJuggler<juce::Component>::getInstance())
{
    addAndMakeVisible (helpButton);

    // Format: the three menus, driven by hand (comboBoxChanged / valueTreePropertyChanged).
    makeCaption (sampleRateCaption, "SAMPLE RATE", ":");
    // Ids are the index plus one because a ComboBox keeps id 0 for "nothing selected". The rest of
    // the code works with item indexes, so entry 0 of sampleRates has id 1 but is still read back
    // as index 0.
    for (int i = 0; i < sampleRates.size(); ++i)
        sampleRateMenu.addItem (TransferReminder::kilohertzText (sampleRates[i]) + " kHz", i + 1);
    makeCaption (bitDepthCaption, "BIT DEPTH", ":");
    for (int i = 0; i < bitDepths.size(); ++i)
        bitDepthMenu.addItem (juce::String (bitDepths[i]) + " bit", i + 1);
    bindToggle (sourceRateDepthToggle, "TRANSFER AT SOURCEFILE'S SAMPLERATE/BITDEPTH(Not ProTools Friendly!)", "useSourceRateDepth");
    // An entry of fileTypes holds the menu text and the stored value, split at the first colon. An
    // entry "Name:wav" would show "Name" here and put "wav" in the preferences.
    for (int i = 0; i < fileTypes.size(); ++i)
        fileTypeMenu.addItem (fileTypes[i].upToFirstOccurrenceOf (":", false, false), i + 1);
    for (auto* menu : { &sampleRateMenu, &bitDepthMenu, &fileTypeMenu })
    {
        menu->setJustificationType (juce::Justification::centred);
        addAndMakeVisible (*menu);
        menu->addListener (this);
    }

    bindSlider (handleSizeSlider, 200.0, 1.0, " seconds", "handleSize");
    makeCaption (handleSizeCaption, "HANDLE SIZE", ":");
    bindSlider (pluginTailSlider, 20.0, 1.0, " seconds", "vstTail");
    makeCaption (pluginTailCaption, "PLUGIN TAIL SIZE", ":");
    // The fine step gives 400 positions over the range, 10 divided by 0.025, where the other
    // sliders move in whole units.
    bindSlider (spotSpacingSlider, 10.0, 0.025, " seconds", "spotSpacing");
    makeCaption (spotSpacingCaption, "SPOTTING SPACING", ":");
    bindSlider (filenameLimitSlider, 255.0, 1.0, {}, "filenameLimit");
    makeCaption (filenameLimitCaption, "FILENAME LENGTH LIMIT", ":");
    makeCaption (fileTypeCaption, "FILE TYPE", ":");

    // The transfer folder and naming.
    makeCaption (pathCaption, "TRANSFER PATH", " :");
    pathLabel.setJustificationType (juce::Justification::topLeft);
    pathLabel.setColour (juce::Label::textColourId, transferPageText);
    // The label shares the "xferPath" property, so a folder picked from the recent paths shows up
    // here without a refresh call.
    pathLabel.getTextValue().referTo (options.getPropertyAsValue ("xferPath", nullptr));
    addAndMakeVisible (pathLabel);
    makeCaption (schemeCaption, "NAMING SCHEME", " :");
    bindText (schemeText, "filenameScheme");
    makeCaption (regionSchemeCaption, "REGION NAMING SCHEME(IF ALLOWED)", " :");
    bindText (regionSchemeText, "regionNameScheme");

    // This width is a starting value, since resized replaces it with the page's width. The
    // viewport is told not to delete the help component because it is a member of this page.
    namingHelp.setSize (400, 325);
    namingHelpViewport.setViewedComponent (&namingHelp, false);
    namingHelpViewport.setScrollBarsShown (true, false);
    addAndMakeVisible (namingHelpViewport);

    transferOptionsIcon (namingHelpButton, "InfoButton", 25);
    namingHelpButton.clicked.connect ([this] (bool on) { showNamingHelp (on); });
    addAndMakeVisible (namingHelpButton);
    transferOptionsIcon (presetButton, "menu", 25);
    presetButton.clicked.connect ([this] (bool) { buildNamingPresets(); });
    addAndMakeVisible (presetButton);

    // Channels and the rest of the toggles.
    bindToggle (interleavedToggle, "INTERLEAVED/POLY", "interleaved");
    bindToggle (decodeMSToggle, "DECODE M/S", "decodeMS");
    bindToggle (monoSuffixToggle, "USE .M SUFFIX", "useMonoExtension");
    bindToggle (activateDAWToggle, "SWAP TO DAW AFTER TRANSFERS", "activateDAW");
    bindToggle (zeroSelectionToggle, "ZERO PROTOOLS SELECTION WHEN TRANSFERRING MULTIPLE FILES", "zeroProToolsSelection");
    bindToggle (embedMetadataToggle, "EMBED METADATA ON TRANSFERS", "embedMetadataOnXfers");
    bindToggle (referenceOriginalToggle, "REFERENCE ORIGINAL FILE IF POSSIBLE", "referenceOriginal");

    makeCaption (alteredCaption, "ALTERED SOUND LABEL", " :");
    bindText (alteredText, "alteredTag");
    alteredPositionMenu.addItem ("PREFIX", 1);
    alteredPositionMenu.addItem ("SUFFIX", 2);
    alteredPositionMenu.setJustificationType (juce::Justification::centred);
    // Here the stored value is the item id itself, 1 for prefix and 2 for suffix, so the menu can
    // be bound directly. Renumbering the items would change the meaning of preferences already
    // saved.
    alteredPositionMenu.getSelectedIdAsValue().referTo (options.getPropertyAsValue ("alteredPosition", nullptr));
    addAndMakeVisible (alteredPositionMenu);

    bindToggle (spotAsRegionToggle, "SPOT AS REGION (TRANSFER WHOLE SOUND)", "spotAsRegion");
    bindToggle (ixmlNamesToggle, "USE IXML TRACK LAYOUT FOR EXTENSION NAMES", "useIXMLChannelNames");
    bindToggle (streamsToggle, "SPOT TO MULTICHANNEL TRACKS", "spotIntoStreams");
    streamsToggle.setTooltip ("With this off, Quillon will spot to multiple mono tracks in your session.  One after another");

    transferOptionsIcon (recentsButton, "timecircle", 25);
    recentsButton.clicked.connect ([this] (bool) { showRecentTransferPaths(); });
    addAndMakeVisible (recentsButton);
    makeCaption (revealCaption, "REVEAL PATH", {});
    revealCaption.setFont (QLPrefsFonts::rowFont (11.0f));
    transferOptionsIcon (revealButton, "reveal", 15);
    revealButton.clicked.connect ([this] (bool) { revealTransferPath(); });
    addAndMakeVisible (revealButton);
    transferOptionsIcon (folderButton, "folder", 15);
    folderButton.clicked.connect ([this] (bool) { chooseTransferPath (options); });
    addAndMakeVisible (folderButton);

    // Made before buildLayout, which hands this pointer to a layout node.
    iqButton = std::make_unique<QLIconButton> ("iq", "Intelligent Transfers", transferIQIcon());
    iqButton->setTooltip ("Toggle Intelligent Transfers");
    iqButton->setClickingTogglesState (true);
    iqButton->getToggleStateValue().referTo (options.getPropertyAsValue ("IQTransfers", nullptr));
    addAndMakeVisible (*iqButton);
    iqHelp.setText (juce::translate ("Intelligent Transfers is used when not referencing original. ") + "\r"
                        + juce::translate ("It tries to see if any files in the transfer path can be re-used, cutting down on duplicate files."),
                    juce::dontSendNotification);
    iqHelp.setColour (juce::Label::textColourId, juce::Colour (0xff868686));
    iqHelp.setJustificationType (juce::Justification::topLeft);
    addAndMakeVisible (iqHelp);

    // The listener hears later changes but not the values already stored, so the enablement
    // methods are also called once by hand during construction.
    options.addListener (this);
    updateHandleSizeEnablement();

    buildLayout();
    updateRateDepthEnablement();

    // Shown from the stored values; written back once the loop runs, so an unlisted stored
    // value becomes the first entry.
    selectStored (sampleRateMenu, "sampleRate", juce::sendNotificationAsync);
    selectStored (bitDepthMenu, "bitDepth", juce::sendNotificationAsync);
    selectStored (fileTypeMenu, "fileType", juce::sendNotificationAsync);

    // The height is provisional: the resize calls resized, which replaces 400 with the height the
    // layout needs.
    setSize (990, 400);
}

QLTransferOptionsComponent::~QLTransferOptionsComponent()
{
    // removeAll runs a last frame, which may still lay the page out: the owner's hook must not
    // hear of it, and the nodes go only after it.
    onResized = nullptr;
    options.removeListener (this);
    for (auto* menu : { &sampleRateMenu, &bitDepthMenu, &fileTypeMenu })
        menu->removeListener (this);
    // The animations' callbacks capture this page, so they are stopped while its members still
    // exist.
    layoutAnimations->removeAll();
    componentAnimations->removeAll();
    // The animators were built on nodes of the tree, so they go before the tree is freed.
    namingHelpAnimator.reset();
    splitOptionsAnimator.reset();
    if (rootNode != nullptr)
        QLFlexNode::freeRecursive (rootNode);
}

// The ending is added after translation, so the lookup key is the bare text and captions can
// differ in their colon. Text is right-aligned to sit against the control beside it. A caller that
// wants another font sets it after this call, as the reveal caption does.
void QLTransferOptionsComponent::makeCaption (juce::Label& label, const juce::String& text, const juce::String& ending)
{
    label.setText (juce::translate (text) + ending, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centredRight);
    label.setFont (QLPrefsFonts::rowFont (14.0f));
    label.setColour (juce::Label::textColourId, transferPageText);
    addAndMakeVisible (label);
}

// Sharing the Value works both ways: a click writes the property, and a change to the property
// moves the toggle. A missing property reads as off. The null undo manager keeps these edits out
// of undo history.
void QLTransferOptionsComponent::bindToggle (juce::ToggleButton& toggle, const juce::String& text, const juce::Identifier& key)
{
    toggle.setButtonText (juce::translate (text));
    toggle.setColour (juce::ToggleButton::textColourId, transferPageText);
    toggle.getToggleStateValue().referTo (options.getPropertyAsValue (key, nullptr));
    addAndMakeVisible (toggle);
}

// The lower limit is 0 for the handle size, plugin tail, spotting spacing and filename limit
// alike. The bar shows its value as text, so the suffix carries the unit, and the filename limit
// passes an empty one because it is a plain count.
void QLTransferOptionsComponent::bindSlider (juce::Slider& slider, double maximum, double step, const juce::String& suffix,
                                             const juce::Identifier& key)
{
    slider.setSliderStyle (juce::Slider::LinearBar);
    slider.setRange (0.0, maximum, step);
    slider.setTextValueSuffix (suffix);
    slider.getValueObject().referTo (options.getPropertyAsValue (key, nullptr));
    addAndMakeVisible (slider);
}

// The property receives the text when the edit is finished, not at each key. A change from
// outside, such as choosing a naming preset, appears in the label through the same shared Value.
void QLTransferOptionsComponent::bindText (juce::Label& label, const juce::Identifier& key)
{
    label.setEditable (true, false, false);   // one click edits; losing the focus keeps the text
    label.setColour (juce::Label::textColourId, transferPageText);
    label.setColour (juce::TextEditor::highlightedTextColourId, transferPageText.withAlpha (0.4f));
    label.getTextValue().referTo (options.getPropertyAsValue (key, nullptr));
    addAndMakeVisible (label);
}

// Moves a menu to the stored value, taking 48000, 24 or "wav" when the property is missing. The
// notification argument also selects the policy for a value not in the list: a notifying call
// falls back to index 0 and thereby has it stored, while a silent call clears the selection and
// leaves the stored value alone.
void QLTransferOptionsComponent::selectStored (juce::ComboBox& menu, const juce::Identifier& key, juce::NotificationType notification)
{
    // Stays -1 when no entry matches. In the notifying case jmax (0, -1) turns that into 0, the
    // first entry.
    int index = -1;
    if (&menu == &sampleRateMenu)
        index = sampleRates.indexOf ((int) options.getProperty (key, 48000));
    else if (&menu == &bitDepthMenu)
        index = bitDepths.indexOf ((int) options.getProperty (key, 24));
    else
        for (int i = 0; i < fileTypes.size(); ++i)
            if (fileTypes[i].fromFirstOccurrenceOf (":", false, false) == options.getProperty (key, "wav").toString())
                index = i;

    // At construction an unlisted value shows the first entry; later it shows no selection.
    if (notification != juce::dontSendNotification)
        menu.setSelectedItemIndex (juce::jmax (0, index), notification);
    else if (index >= 0)
        menu.setSelectedItemIndex (index, juce::dontSendNotification);
    else
        menu.setSelectedId (0, juce::dontSendNotification);
}

// Writes the chosen entry's value, not its index, to the preferences. The write comes back through
// valueTreePropertyChanged, which selects the same entry without notification, so the exchange
// ends there and does not loop.
void QLTransferOptionsComponent::comboBoxChanged (juce::ComboBox* menu)
{
    // A cleared selection gives -1. Returning then keeps a stored value that the menu cannot show.
    const auto index = menu->getSelectedItemIndex();
    if (index < 0)
        return;
    if (menu == &sampleRateMenu)
        options.setProperty ("sampleRate", sampleRates[index], nullptr);
    else if (menu == &bitDepthMenu)
        options.setProperty ("bitDepth", bitDepths[index], nullptr);
    else if (menu == &fileTypeMenu)
        options.setProperty ("fileType", fileTypes[index].fromFirstOccurrenceOf (":", false, false), nullptr);
}

// Handles the properties whose change needs more than a shared Value: the two enablement rules,
// the split group's height and the three menus. It runs whoever made the change, this page or
// other code using the same tree.
void QLTransferOptionsComponent::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // A ValueTree listener also hears changes in child trees, where a property of the same name
    // would mean something else.
    if (tree != options)
        return;
    if (property == juce::Identifier ("interleaved"))
        animateSplitOptions();
    else if (property == juce::Identifier ("spotAsRegion"))
        updateHandleSizeEnablement();
    else if (property == juce::Identifier ("useSourceRateDepth"))
        updateRateDepthEnablement();
    else if (property == juce::Identifier ("sampleRate"))
        selectStored (sampleRateMenu, property, juce::dontSendNotification);
    else if (property == juce::Identifier ("bitDepth"))
        selectStored (bitDepthMenu, property, juce::dontSendNotification);
    else if (property == juce::Identifier ("fileType"))
        selectStored (fileTypeMenu, property, juce::dontSendNotification);
}

// The handle size does not apply when the whole sound is transferred, so its controls are enabled
// while "spotAsRegion" is off. A missing property counts as off.
void QLTransferOptionsComponent::updateHandleSizeEnablement()
{
    const bool on = ! (bool) options.getProperty ("spotAsRegion", false);
    handleSizeCaption.setEnabled (on);
    handleSizeSlider.setEnabled (on);
}

// Greys out rate and depth together while the source file's own values are used. The file type
// menu stays enabled because that choice still applies.
void QLTransferOptionsComponent::updateRateDepthEnablement()
{
    const bool on = ! (bool) options.getProperty ("useSourceRateDepth", false);
    // The casts give the list one element type, since labels and combo boxes would otherwise not
    // deduce to a common pointer.
    for (juce::Component* c : { (juce::Component*) &sampleRateCaption, (juce::Component*) &sampleRateMenu,
                                (juce::Component*) &bitDepthCaption, (juce::Component*) &bitDepthMenu })
        c->setEnabled (on);
}

// Opens or shuts the group holding the two multichannel toggles. The shut height of 20 leaves room
// for the interleaved toggle alone, which must stay reachable to open the group again. It needs
// the animator made in buildLayout.
void QLTransferOptionsComponent::animateSplitOptions()
{
    const bool interleaved = (bool) options.getProperty ("interleaved", false);
    auto* animation = splitOptionsAnimator->makeHeightAnimation (interleaved ? 20.0f : splitOptionsOpenHeight, 0.2);
    // A last layout at the end puts the components at the final height.
    animation->onComplete = [this] { resized(); };
    layoutAnimations->add (animation);
    layoutAnimations->restart();
}

// Runs once, from the constructor. The order in which nodes are added is the order on the page.
// Three nodes are kept in members for later: the path box, which paint draws behind, and the
// naming help and split group, whose heights are animated.
void QLTransferOptionsComponent::buildLayout()
{
    // The page's column: margins 15, 40 at the top under the title band. Blocks in page order.
    rootNode = QLFlexNode::create();
    rootNode->setFlexDirection (QLFlexNode::Direction::Column);
    for (auto edge : { QLFlexNode::Edge::Left, QLFlexNode::Edge::Right, QLFlexNode::Edge::Bottom })
        rootNode->setMargin (edge, 15.0f);
    rootNode->setMargin (QLFlexNode::Edge::Top, 40.0f);

    // One line with a fixed caption column of 150, so controls in successive lines start at the
    // same x. With a 125 wide menu the line takes 275.
    auto captionAnd = [] (QLFlexNode* parent, juce::Component& caption, juce::Component& control, float controlWidth)
    {
        auto* row = transferOptionsAddNode (parent, nullptr, QLFlexNode::undefined, 25.0f);
        row->setFlexDirection (QLFlexNode::Direction::Row);
        transferOptionsAddNode (row, &caption, 150.0f, 25.0f);
        transferOptionsAddNode (row, &control, controlWidth, 25.0f);
    };

    // A: the format column, a spacer and the spotting column.
    auto* formats = transferOptionsAddRow (rootNode, QLFlexNode::undefined, 0.0f);
    auto* format = transferOptionsAddNode (formats, nullptr, QLFlexNode::undefined, 110.0f);
    // Four lines of 25 fill 100 of the 110, and the remaining 10 is spread over the three gaps,
    // about 3.3 each.
    format->setJustifyContent (QLFlexNode::Justify::SpaceBetween);
    format->setAlignItems (QLFlexNode::Align::SpaceBetween);
    transferOptionsAddNode (format, &sourceRateDepthToggle, 470.0f, 25.0f);
    captionAnd (format, sampleRateCaption, sampleRateMenu, 125.0f);
    captionAnd (format, bitDepthCaption, bitDepthMenu, 125.0f);
    captionAnd (format, fileTypeCaption, fileTypeMenu, 150.0f);
    // This empty node and the spotting column both grow by 1, so they share the spare width
    // equally and the spotting column keeps away from the format column.
    transferOptionsAddNode (formats, nullptr, QLFlexNode::undefined, QLFlexNode::undefined)->setFlexGrow (1.0f);
    // With no height of its own, this column's five lines of 25 make the block 125 high, more than
    // the 110 of the format column.
    auto* spotting = transferOptionsAddNode (formats, nullptr, QLFlexNode::undefined, QLFlexNode::undefined);
    spotting->setFlexGrow (1.0f);
    spotting->setJustifyContent (QLFlexNode::Justify::SpaceBetween);
    transferOptionsAddNode (spotting, &spotAsRegionToggle, QLFlexNode::undefined, 25.0f);
    captionAnd (spotting, handleSizeCaption, handleSizeSlider, 150.0f);
    captionAnd (spotting, pluginTailCaption, pluginTailSlider, 150.0f);
    captionAnd (spotting, spotSpacingCaption, spotSpacingSlider, 150.0f);
    captionAnd (spotting, filenameLimitCaption, filenameLimitSlider, 150.0f);

    // B: the transfer-path box.
    pathBoxNode = transferOptionsAddRow (rootNode, 80.0f, 5.0f);
    // The padding leaves 60 of the box's 80 for its contents, enough for the two button rows of 25
    // and 20.
    for (auto edge : { QLFlexNode::Edge::Left, QLFlexNode::Edge::Right, QLFlexNode::Edge::Top, QLFlexNode::Edge::Bottom })
        pathBoxNode->setPadding (edge, 10.0f);
    pathBoxNode->setAlignContent (QLFlexNode::Align::Center);
    auto* pathButtons = transferOptionsAddNode (pathBoxNode, nullptr, QLFlexNode::undefined, QLFlexNode::undefined);
    auto* pathRow = transferOptionsAddRow (pathButtons, 25.0f, 0.0f);
    // Both button rows are pushed to the right so that they end next to the path text. The first
    // is 160 wide and the second 140, so the reveal caption starts 20 further in.
    pathRow->setJustifyContent (QLFlexNode::Justify::FlexEnd);
    // The negative margin raises the icon by 4 to line it up with the text in the row. The folder
    // and preset icons get the same.
    transferOptionsAddNode (pathRow, &recentsButton, 25.0f, QLFlexNode::undefined)->setMargin (QLFlexNode::Edge::Top, -4.0f);
    transferOptionsAddNode (pathRow, &folderButton, 25.0f, QLFlexNode::undefined)->setMargin (QLFlexNode::Edge::Top, -4.0f);
    transferOptionsAddNode (pathRow, &pathCaption, 110.0f, QLFlexNode::undefined);
    auto* revealRow = transferOptionsAddRow (pathButtons, 20.0f, 0.0f);
    revealRow->setJustifyContent (QLFlexNode::Justify::FlexEnd);
    transferOptionsAddNode (revealRow, &revealCaption, 120.0f, QLFlexNode::undefined)->setMargin (QLFlexNode::Edge::Top, 2.0f);
    transferOptionsAddNode (revealRow, &revealButton, 20.0f, QLFlexNode::undefined);
    auto* path = transferOptionsAddNode (pathBoxNode, &pathLabel, QLFlexNode::undefined, QLFlexNode::undefined);
    // The path text takes the width that the button column leaves.
    path->setFlexGrow (1.0f);
    path->setMargin (QLFlexNode::Edge::Top, 2.0f);

    // C: the naming row: preset button, caption, scheme text, the help toggle, spacer.
    auto* naming = transferOptionsAddRow (rootNode, 25.0f, 10.0f);
    // The fixed parts take 180: 20, 125 and 25 plus a margin of 10. The rest is divided 0.7 to
    // 0.3, so in a row 900 wide the scheme text gets 504 and the spacer 216.
    transferOptionsAddNode (naming, &presetButton, 20.0f, QLFlexNode::undefined)->setMargin (QLFlexNode::Edge::Top, -4.0f);
    transferOptionsAddNode (naming, &schemeCaption, 125.0f, QLFlexNode::undefined);
    transferOptionsAddNode (naming, &schemeText, QLFlexNode::undefined, QLFlexNode::undefined)->setFlexGrow (0.7f);
    transferOptionsAddNode (naming, &namingHelpButton, 25.0f, QLFlexNode::undefined)->setMargin (QLFlexNode::Edge::Left, 10.0f);
    transferOptionsAddNode (naming, nullptr, QLFlexNode::undefined, QLFlexNode::undefined)->setFlexGrow (0.3f);

    // D: the region naming row.
    auto* region = transferOptionsAddRow (rootNode, 25.0f, 10.0f);
    transferOptionsAddNode (region, &regionSchemeCaption, 250.0f, QLFlexNode::undefined)->setMargin (QLFlexNode::Edge::Left, 25.0f);
    // Text and spacer share equally what is left after the caption's 250 and its margin of 25.
    transferOptionsAddNode (region, &regionSchemeText, QLFlexNode::undefined, QLFlexNode::undefined)->setFlexGrow (0.5f);
    transferOptionsAddNode (region, nullptr, QLFlexNode::undefined, QLFlexNode::undefined)->setFlexGrow (0.5f);

    // E: the naming help, shut at first.
    namingHelpNode = transferOptionsAddNode (rootNode, &namingHelpViewport, QLFlexNode::undefined, 0.0f);
    namingHelpNode->setMargin (QLFlexNode::Edge::Left, 30.0f);
    // The callback lays out the page again for a new height, which moves the rows below the help
    // and changes the page's own height.
    namingHelpAnimator = std::make_unique<QLYogaAnimator> (namingHelpNode, [this] { resized(); });

    // F: the altered-sound label row; G, H: Intelligent Transfers and its text.
    auto* altered = transferOptionsAddRow (rootNode, 25.0f, 5.0f);
    // The growth factors in this row add up to 1.2, not 1, so they are proportions: the text gets
    // a quarter of the spare width, the position menu a sixth and the spacer the rest.
    transferOptionsAddNode (altered, &alteredCaption, 150.0f, QLFlexNode::undefined)->setMargin (QLFlexNode::Edge::Left, 25.0f);
    transferOptionsAddNode (altered, &alteredText, QLFlexNode::undefined, QLFlexNode::undefined)->setFlexGrow (0.3f);
    auto* position = transferOptionsAddNode (altered, &alteredPositionMenu, QLFlexNode::undefined, QLFlexNode::undefined);
    position->setFlexGrow (0.2f);
    for (auto edge : { QLFlexNode::Edge::Left, QLFlexNode::Edge::Right, QLFlexNode::Edge::Top, QLFlexNode::Edge::Bottom })
        position->setMargin (edge, 2.0f);
    transferOptionsAddNode (altered, nullptr, QLFlexNode::undefined, QLFlexNode::undefined)->setFlexGrow (0.7f);
    transferOptionsAddNode (rootNode, iqButton.get(), 150.0f, 30.0f)->setMargin (QLFlexNode::Edge::Top, 10.0f);
    auto* iqText = transferOptionsAddNode (rootNode, &iqHelp, QLFlexNode::undefined, 60.0f);
    iqText->setMargin (QLFlexNode::Edge::Left, 20.0f);
    iqText->setMargin (QLFlexNode::Edge::Right, 20.0f);

    // I: the channel options: the split group (20 while interleaved) and six toggles of 20.
    auto* channels = transferOptionsAddRow (rootNode, QLFlexNode::undefined, 0.0f);
    channels->setFlexGrow (1.0f);
    auto* column = transferOptionsAddNode (channels, nullptr, 350.0f, QLFlexNode::undefined);
    // The column starts from 350 and shares spare width equally with the empty node after it. In a
    // row 960 wide, 350 and the right-hand 250 leave 360, so the column becomes 530.
    column->setFlexGrow (1.0f);
    // Starts at the height that fits the stored setting, so the page opens without an animation.
    // The two heights must match the targets in animateSplitOptions.
    splitOptionsNode = transferOptionsAddNode (column, nullptr, QLFlexNode::undefined,
                                               interleavedToggle.getToggleState() ? 20.0f : splitOptionsOpenHeight);
    // Keeps the toggles below the first from showing outside the group while it is shut or moving.
    splitOptionsNode->setOverflow (QLFlexNode::Overflow::Hidden);
    transferOptionsAddNode (splitOptionsNode, &interleavedToggle, QLFlexNode::undefined, 20.0f);
    for (auto* sub : { &ixmlNamesToggle, &streamsToggle })
    {
        auto* node = transferOptionsAddNode (splitOptionsNode, sub, QLFlexNode::undefined, QLFlexNode::undefined);
        node->setMargin (QLFlexNode::Edge::Left, 20.0f);
        // The two sub-toggles share the height left under the interleaved toggle. At a group
        // height of 20 nothing is left and both are 0 high; at 40 they get 10 each; the maximum
        // below stops them at 20.
        node->setFlexGrow (1.0f);
        node->setMaxHeight (20.0f);
    }
    splitOptionsAnimator = std::make_unique<QLYogaAnimator> (splitOptionsNode, [this] { resized(); });
    for (auto* toggle : { &referenceOriginalToggle, &decodeMSToggle, &monoSuffixToggle, &activateDAWToggle,
                          &zeroSelectionToggle, &embedMetadataToggle })
        transferOptionsAddNode (column, toggle, QLFlexNode::undefined, 20.0f);
    transferOptionsAddNode (channels, nullptr, QLFlexNode::undefined, QLFlexNode::undefined)->setFlexGrow (1.0f);
    transferOptionsAddNode (transferOptionsAddNode (channels, nullptr, 250.0f, QLFlexNode::undefined),
                            nullptr, QLFlexNode::undefined, 20.0f);
}

// Receives the help button's toggle state. The help is shut by giving its node no height, not by
// hiding the viewport, so the rows below slide up or down with it.
void QLTransferOptionsComponent::showNamingHelp (bool show)
{
    // One driver runs every layout animation of the program; stopping them all is how a second
    // toggle cancels the first one midway (the next animation starts from the height reached).
    layoutAnimations->removeAll();

    auto* animation = namingHelpAnimator->makeHeightAnimation (show ? namingHelpOpenHeight : 0.0f,
                                                               namingHelpSeconds, QLEasing::cubicIn);
    animation->onComplete = [this] { resized(); };
    layoutAnimations->add (animation);
    layoutAnimations->restart();
}

//==============================================================================
juce::PopupMenu QLTransferOptionsComponent::makeNamingPresetMenu()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&QLDefaultLookAndFeel::getInstance());
    menu.addItem (1, "Save");

    auto presets = transferNamingPresets();
    // The member Value is pointed at the property again each time the menu is built. A missing
    // "lastpreset" reads as 0, so until a preset has been chosen the delete item refers to the
    // first one.
    lastPreset.referTo (presets.getPropertyAsValue ("lastpreset", nullptr));
    const int last = (int) lastPreset.getValue();

    juce::String deleteText ("Delete Preset");
    // With an empty list even index 0 fails this test, so the delete item is then disabled and
    // carries no preset name.
    const bool canDelete = juce::isPositiveAndBelow (last, presets.getNumChildren());
    if (canDelete)
        deleteText << ":" << presets.getChild (last)["name"].toString();

    juce::PopupMenu::Item deleteItem (deleteText);
    deleteItem.itemID = 2;
    deleteItem.isEnabled = canDelete;
    // The icon is filled and outlined in the menu's text colour so that it matches the words
    // beside it.
    auto trash = std::make_unique<juce::DrawablePath>();
    trash->setPath (QLCustomization::getInstance()->getPath ("trash"));
    trash->setFill (findColour (juce::PopupMenu::textColourId));
    trash->setStrokeFill (findColour (juce::PopupMenu::textColourId));
    trash->setStrokeType (juce::PathStrokeType (1.0f));
    deleteItem.image = std::move (trash);
    menu.addItem (std::move (deleteItem));

    menu.addSeparator();
    // Presets start at id 10 to stay clear of Save (1) and Delete (2). The third preset has id 12,
    // and namingPresetChosen subtracts 10 to get child 2 again.
    for (int i = 0; i < presets.getNumChildren(); ++i)
        menu.addItem (10 + i, presets.getChild (i)["name"].toString());
    return menu;
}

// Acts on an id from makeNamingPresetMenu. A dismissed menu gives 0, which matches no branch and
// changes nothing.
void QLTransferOptionsComponent::namingPresetChosen (int itemId)
{
    auto presets = transferNamingPresets();
    if (itemId == 1)
    {
        QLAlert form;
        form.title = "Save Preset";
        form.icon = QLAlert::Icon::question;
        // The order is significant: the answer is compared with 1, the index of "Save", so another
        // result leaves the presets as they were.
        form.buttons = { "Cancel", "Save" };
        form.fields.push_back (QLAlertField::textField ("presetname", "Preset Name"));
        if (QLAlertPresenter::current().askForm (form) != 1)
            return;
        // A name made of spaces becomes empty after trimming and saves nothing.
        const auto name = form.field ("presetname")->text.trim();
        if (name.isEmpty())
            return;
        juce::ValueTree item ("item");
        item.setProperty ("name", name, nullptr);
        // Copies the current scheme's text, so later edits of the scheme do not alter the preset.
        item.setProperty ("value", options["filenameScheme"].toString(), nullptr);
        presets.addChild (item, 0, nullptr);
    }
    else if (itemId == 2)
    {
        // Reads the index again with the same default of 0 as the menu. An index outside the list
        // gives an invalid tree, and the method stops before asking.
        const auto preset = presets.getChild ((int) presets.getProperty ("lastpreset", 0));
        if (! preset.isValid())
            return;
        if (! QLAlertPresenter::askOkCancel ("Delete Preset", "Are you sure you want to delete the preset:" + preset["name"].toString() + "?"))
            return;
        presets.removeChild (preset, nullptr);
        // The index described the preset just removed, so it is dropped. It then reads as 0 until
        // another preset is chosen.
        presets.removeProperty ("lastpreset", nullptr);
    }
    else if (itemId >= 10)
    {
        const auto preset = presets.getChild (itemId - 10);
        if (! preset.isValid())
            return;
        presets.setProperty ("lastpreset", itemId - 10, nullptr);
        // Writing the property is enough to update the page, because the scheme text is bound to
        // it.
        options.setProperty ("filenameScheme", preset["value"].toString(), nullptr);
    }
}

void QLTransferOptionsComponent::buildNamingPresets()
{
    auto menu = makeNamingPresetMenu();
    // The menu answers after this method has returned, and the page may have been closed by then.
    // The safe pointer becomes null in that case and the choice is ignored.
    juce::Component::SafePointer<QLTransferOptionsComponent> safe (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withMousePosition(), [safe] (int chosen)
    {
        if (safe != nullptr)
            safe->namingPresetChosen (chosen);
    });
}

// Returns the list by shared pointer so that the menu's callback can keep it alive. An entry with
// no "file" property comes out as an empty string, which makeRecentPathsMenu leaves out.
std::shared_ptr<juce::StringArray> QLTransferOptionsComponent::recentTransferPaths()
{
    auto paths = std::make_shared<juce::StringArray>();
    const auto recent = QLApplication::getInstance()->extraPrefs.getOrCreateChildWithName ("recentXferPaths", nullptr);
    // Child 0 is the current folder.
    for (int i = 1; i < recent.getNumChildren(); ++i)
        paths->add (recent.getChild (i)["file"].toString());
    return paths;
}

// Ids come from the position in the full list, not in the menu, so skipped entries leave gaps. If
// paths 0 and 2 exist but 1 does not, the items are 10 and 12, and recentPathChosen still finds
// the right path.
juce::PopupMenu QLTransferOptionsComponent::makeRecentPathsMenu (const juce::StringArray& paths)
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&QLDefaultLookAndFeel::getInstance());
    for (int k = 0; k < paths.size(); ++k)
        if (juce::File::isAbsolutePath (paths[k]) && juce::File (paths[k]).exists())
            menu.addItem (10 + k, paths[k]);
    return menu;
}

void QLTransferOptionsComponent::recentPathChosen (int itemId, const juce::StringArray& paths)
{
    // Rejects 0 from a dismissed menu as well as ids beyond the list. With three paths the
    // accepted ids are 10 to 12.
    if (itemId < 10 || ! juce::isPositiveAndBelow (itemId - 10, paths.size()))
        return;
    const auto path = paths[itemId - 10];
    if (juce::File::isAbsolutePath (path))
        options.setProperty ("xferPath", juce::File (path).getFullPathName(), nullptr);
}

void QLTransferOptionsComponent::showRecentTransferPaths()
{
    const auto paths = recentTransferPaths();
    juce::Component::SafePointer<QLTransferOptionsComponent> safe (this);
    // The callback holds the list the menu was built from, so an id still means the same folder if
    // the stored recent paths change while the menu is open.
    makeRecentPathsMenu (*paths).showMenuAsync (juce::PopupMenu::Options(), [safe, paths] (int chosen)
    {
        if (safe != nullptr)
            safe->recentPathChosen (chosen, *paths);
    });
}

void QLTransferOptionsComponent::revealTransferPath()
{
    // An empty or relative path is turned away before a File is made from it, and a path that no
    // longer exists makes the button do nothing.
    const auto path = options["xferPath"].toString();
    if (juce::File::isAbsolutePath (path) && juce::File (path).exists())
        revealInExplorer (juce::File (path));
}

//==============================================================================
void QLTransferOptionsComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff323030));
    g.setColour (juce::Colour (0xff5b5b5e));
    g.fillRect (0, 0, getWidth(), 30);
    g.setColour (transferPageText);
    g.setFont (QLPrefsFonts::rowFont (15.0f));
    // The text is centred in a height of 36 although the band is 30 high, which puts it 3 lower
    // than the band's own middle.
    g.drawText (juce::translate ("TRANSFER PREFERENCES"), 0, 0, getWidth(), 36, juce::Justification::centred, false);

    // The gradient stops below lie 3 pixels from either edge, as fractions of the height. At 80
    // high they are 0.0375 and 0.9625, but at less than 3 they would leave the range 0 to 1, so a
    // nearly flat box is not drawn.
    if (pathBoxNode != nullptr && pathBoxNode->getLayoutHeight() > 4.0f)
    {
        int x = 0, y = 0;
        // A node's own position is relative to its parent, so the offsets are added up to get the
        // place on the page.
        yogaAbsolutePosition (pathBoxNode, x, y);
        const juce::Rectangle<float> box ((float) x, (float) y, pathBoxNode->getLayoutWidth(), pathBoxNode->getLayoutHeight());
        juce::ColourGradient gradient (juce::Colour (0xff636966), 0.0f, box.getY(), juce::Colour (0xff212327), 0.0f, box.getBottom(), false);
        gradient.addColour (3.0 / box.getHeight(), juce::Colour (0xff404442));
        gradient.addColour (1.0 - 3.0 / box.getHeight(), juce::Colour (0xff3b3f44));
        g.setGradientFill (gradient);
        g.fillRoundedRectangle (box, 4.0f);
        g.setColour (findColour (juce::ComboBox::outlineColourId));
        g.drawRoundedRectangle (box, 4.0f, 1.0f);
    }
}

// Reached from setSize, from the animators' callbacks and from the end of an animation, so it must
// be cheap to repeat and must not start an animation itself.
void QLTransferOptionsComponent::resized()
{
    // The help follows the page's width but keeps its height of 325, and the viewport scrolls it
    // when less than that is open.
    namingHelp.setSize (getWidth(), 325);

    // The width is given and the height left undefined, so the contents decide the height. The 70
    // added to it below covers the root's margins of 40 and 15 and leaves 15 over.
    rootNode->calculateLayout ((float) getWidth(), QLFlexNode::undefined);
    yogaApplyRootLayout (rootNode);
    // The help button has no node in the flex tree, so it is placed by hand in the title band.
    helpButton.setTopLeftPosition (5, 5);

    // As tall as the layout plus 70 whatever the holder gave; setSize comes back here only
    // when the height changes, and then ends with the same height.
    setSize (getWidth(), (int) rootNode->getLayoutHeight() + 70);

    // When the height changed, the nested call has already reported it and this reports it again,
    // so the owner's hook must accept repeated calls with the same size.
    if (onResized)
        onResized();
}
