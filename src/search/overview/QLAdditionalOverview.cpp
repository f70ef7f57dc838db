/*
 * Builds one row of controls along the bottom of its area and turns clicks into signals, handler
 * calls or changes to shared settings. The constructor makes the buttons, binds the mid/side
 * toggle to a settings property and hangs the components on a flex tree; getButton later finds a
 * button again by name. Loading a file, hiding the region controls and offering a recall each
 * store a flag and then go through applyRegionVisibility, which combines the flags. The owner
 * supplies the handlers and the two selection values afterwards; until then those clicks do
 * nothing and zoom stays disabled.
 */
#include "search/overview/QLAdditionalOverview.h"

#include "app/branding/QLCustomization.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/flex/QLFlexNode.h"
#include "waveform/identify/QLIdentifySilenceComponent.h"
#include "widgets/layout/QLYogaLayout.h"

namespace
{
    const juce::Colour stripLightGrey (0xffd3d3d3);
    const juce::Colour stripRecallYellow (0xffffc801);

    // A negative size leaves that side to the layout.
    QLFlexNode* stripNode (QLFlexNode* owner, juce::Component* component, float width, float height)
    {
        // With -1 for both sides and a null component this gives a plain container node, sized by
        // its children and its parent.
        return owner->appendNewChild (component, width >= 0.0f ? width : QLFlexNode::undefined,
                                      height >= 0.0f ? height : QLFlexNode::undefined);
    }
}

void QLAdditionalOverview::installAsAreaStrip()
{
    // Replaces whatever the factory held, so this has to run before a strip is asked for; strips
    // made earlier are not affected.
    QLAdditionalOverviewStrip::factory() = [] (const juce::ValueTree& settings, const juce::ValueTree& colours)
    {
        return std::unique_ptr<QLAdditionalOverviewStrip> (new QLAdditionalOverview (settings, colours));
    };
}

QLAdditionalOverview::QLAdditionalOverview (const juce::ValueTree& overviewSettings, const juce::ValueTree& colourTree)
    : settings (overviewSettings), colours (colourTree)
{
    setName ("ov_addtl");
    setWantsKeyboardFocus (false);
    // Clicks between the controls fall through to what lies behind the strip, while the child
    // components still get theirs.
    setInterceptsMouseClicks (false, true);

    addAndMakeVisible (picker);   // raises channelToggled and monitorMatrixFound on this strip

    const auto colourOf = [this] (const char* name)
    {
        return colours.isValid() ? juce::Colour::fromString (colours.getProperty (name, "ffffff").toString()) : stripLightGrey;
    };
    const auto ident = colourOf ("identColor");

    addButton ("identsilence", "sliders", true, ident, 5, "Auto Identify Region Settings", 25)
        ->clicked.connect ([this] (bool) { showIdentifySettings(); });
    // The handler is looked up at the click, not copied here, so it may be set or replaced after
    // construction; an empty one is skipped.
    addButton ("skipprevious", "skip", true, ident, 5, "Skip to Previous Region", 25)
        ->clicked.connect ([this] (bool) { if (skipPreviousHandler) skipPreviousHandler(); });
    addButton ("skipNext", "skip", false, ident, 5, "Skip to Next Region", 25)
        ->clicked.connect ([this] (bool) { if (skipNextHandler) skipNextHandler(); });
    addButton ("capture", "capture", false, ident, 3, "Capture Region", 25)
        ->clicked.connect ([this] (bool) { if (captureHandler) captureHandler(); });
    auto* zoom = addButton ("zoomtoselection", "zoomselection", false, colourOf ("waveColor"), 2, "Zoom to Selection", 25);
    zoom->clicked.connect ([this] (bool) { if (zoomHandler) zoomHandler(); });
    // There is no selection yet; updateZoomEnablement takes over once the selection values are
    // bound.
    zoom->setEnabled (false);
    addButton ("recallferrite", "ferritesymbol", false, stripRecallYellow, 2, {}, 25)
        ->clicked.connect ([this] (bool) { confirmThen ("Recall Ferrite Patch",
            "This will load the sound up with some stored settings.  Do you want to continue?", recallPatch); });
    addButton ("recallferritepatch", "ferritedoc", false, stripRecallYellow, 2, {}, 25)
        ->clicked.connect ([this] (bool) { confirmThen ("Recall Embedded Ferrite Patches",
            "This will try to recall the sounds and settings used to create this file.  Do you want to continue?", recallEmbeddedPatches); });
    addButton ("recallplug", "recallplugins", false, stripLightGrey, 2, {}, 100)
        ->clicked.connect ([this] (bool) { confirmThen ("Recall Plug-In Rack",
            "This will clear out your current rack and load it with what was used to manipulate the current file.  Do you want to continue?", recallRack); });
    // addButton shows what it makes, so these three are hidden again to agree with recallVisible,
    // which starts as false for each.
    for (const char* hidden : { "recallferrite", "recallferritepatch", "recallplug" })
        getButton (hidden)->setVisible (false);

    // Without a colour tree the export button keeps the light grey from its own constructor, the
    // same shade as stripLightGrey.
    if (colours.isValid())
        exportButton.setColour (juce::TextButton::textColourOnId, ident);
    addAndMakeVisible (exportButton);

    // Mid/side: the customisation's path, grey while off and light green while on.
    {
        auto path = QLCustomization::getInstance()->getPath ("midside");
        // An empty path has no size to scale from, so it is left as it is.
        if (! path.isEmpty())
            path.applyTransform (path.getTransformToScaleToFit (0.0f, 0.0f, 35.0f, 25.0f, true));
        juce::DrawablePath off, on;
        off.setPath (path);
        off.setFill (juce::Colour (0xff555555));
        on.setPath (path);
        on.setFill (juce::Colour (0xff90ee90));
        // setImages copies the drawables, so off and on may go out of scope at the end of this
        // block.
        midSide.setImages (&off, nullptr, nullptr, nullptr, &on);
        midSide.setSize (35, 25);
        midSide.setClickingTogglesState (true);
        midSide.setWantsKeyboardFocus (false);
        midSide.setColour (juce::DrawableButton::backgroundOnColourId, juce::Colours::transparentBlack);
        midSide.setTooltip ("Toggle Mid/Side Decoding");
        // decodeMS is bound to the settings property first and the button's toggle state to
        // decodeMS second. After that the three share one value: a click changes the setting, and
        // a change to the setting moves the toggle. In the other order the button would stay bound
        // to the value that decodeMS held before.
        decodeMS.referTo (settings.getPropertyAsValue ("decodeMS", nullptr));
        midSide.getToggleStateValue().referTo (decodeMS);
        addChildComponent (midSide);
    }

    root = QLFlexNode::create();
    root->setFlexDirection (QLFlexNode::Direction::Row);
    root->setHeight (30.0f);
    auto* pickerNode = stripNode (root, &picker, -1.0f, -1.0f);
    // The picker is the node that grows, so it takes what the region row leaves. The row adds up
    // to 4 x 25 for the first buttons, 25 for export, 35 for zoom with its margins, 35 for
    // mid/side and 150 for the recalls, 345 in total; a strip 800 wide leaves the picker 800 - 345
    // - 5 = 450.
    pickerNode->setFlexGrow (1.0f);
    pickerNode->setMargin (QLFlexNode::Edge::Right, 5.0f);

    regionRow = stripNode (root, nullptr, -1.0f, -1.0f);
    regionRow->setFlexDirection (QLFlexNode::Direction::Row);
    regionRow->setAlignItems (QLFlexNode::Align::Center);
    for (const char* name : { "identsilence", "skipprevious", "skipNext", "capture" })
        stripNode (regionRow, getButton (name), 25.0f, 25.0f);
    stripNode (regionRow, &exportButton, 25.0f, 25.0f);
    auto* zoomNode = stripNode (regionRow, zoom, 25.0f, 25.0f);
    zoomNode->setMargin (QLFlexNode::Edge::Left, 5.0f);
    zoomNode->setMargin (QLFlexNode::Edge::Right, 5.0f);
    stripNode (regionRow, &midSide, 35.0f, 25.0f);
    auto* recallRow = stripNode (regionRow, nullptr, -1.0f, -1.0f);
    recallRow->setFlexDirection (QLFlexNode::Direction::Row);
    recallRow->setAlignItems (QLFlexNode::Align::Center);
    stripNode (recallRow, getButton ("recallferrite"), 25.0f, 25.0f);
    stripNode (recallRow, getButton ("recallferritepatch"), 25.0f, 25.0f);
    stripNode (recallRow, getButton ("recallplug"), 100.0f, 25.0f);

    // Registered last, when the buttons that the callback recolours exist. The listener belongs to
    // this ValueTree object, so it is the member, not the constructor's argument, that must be
    // listened to.
    if (colours.isValid())
        colours.addListener (this);
}

QLAdditionalOverview::~QLAdditionalOverview()
{
    if (colours.isValid())
        colours.removeListener (this);
    selectionStart.removeListener (this);
    selectionEnd.removeListener (this);
    // Frees regionRow and the other nodes along with the root. This happens before the members are
    // destroyed, so no node outlives the component it points to.
    QLFlexNode::freeRecursive (root);
}

QLInterfaceButton* QLAdditionalOverview::addButton (const juce::String& name, const juce::String& pathName, bool rotate,
                                                    juce::Colour colour, int inset, const juce::String& tooltip, int width)
{
    // The array owns the button; addAndMakeVisible below only makes it a child.
    auto* button = buttons.add (new QLInterfaceButton (name, false));
    QLInterfaceButtonStyle style;
    style.normalPath = QLCustomization::getInstance()->getPath (pathName);
    // A half turn about the path's own centre keeps its bounds, so the one "skip" path serves both
    // directions: turned for "skipprevious", as drawn for "skipNext".
    if (rotate && ! style.normalPath.isEmpty())
    {
        const auto box = style.normalPath.getBounds();
        style.normalPath.applyTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::pi,
                                                                          box.getCentreX(), box.getCentreY()));
    }
    style.fillColour = colour.getARGB();
    style.width = width;
    style.height = 25;
    // The inset is taken off each side: 5 in a 25 x 25 button leaves 15 x 15 for the icon.
    style.insetTop = style.insetLeft = style.insetBottom = style.insetRight = inset;
    button->setStyle (style, false);
    button->setColour (juce::DrawableButton::backgroundColourId, juce::Colours::transparentBlack);
    button->setColour (juce::DrawableButton::backgroundOnColourId, juce::Colours::transparentBlack);
    if (tooltip.isNotEmpty())
        button->setTooltip (tooltip);
    addAndMakeVisible (button);
    return button;
}

QLInterfaceButton* QLAdditionalOverview::getButton (const juce::String& name) const
{
    // The comparison is case-sensitive, and "skipNext" has a capital where "skipprevious" has
    // none. Several callers use the result without a null test, so their names must match those
    // given to addButton.
    for (auto* button : buttons)
        if (button->getName() == name)
            return button;
    return nullptr;
}

void QLAdditionalOverview::recolour (QLInterfaceButton* button, juce::Colour colour)
{
    if (button == nullptr)
        return;
    // The style only stores the colour; updateImages is what brings it into the button's drawing.
    button->getStyle().fillColour = colour.getARGB();
    button->updateImages();
}

void QLAdditionalOverview::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    const auto colour = juce::Colour::fromString (tree.getProperty (property, "ffffff").toString());
    if (property == juce::Identifier ("identColor"))
    {
        for (const char* name : { "identsilence", "skipprevious", "skipNext", "capture" })
            recolour (getButton (name), colour);
        exportButton.setColour (juce::TextButton::textColourOnId, colour);
        exportButton.repaint();
    }
    else if (property == juce::Identifier ("waveColor"))
    {
        recolour (getButton ("zoomtoselection"), colour);
    }
}

void QLAdditionalOverview::confirmThen (const juce::String& title, const juce::String& text,
                                        boost::signals2::signal<void()>& signal)
{
    // The signal is passed by reference and raised only after OK, so Cancel leaves its listeners
    // uncalled.
    if (QLAlertPresenter::askOkCancel (title, text))
        signal();
}

void QLAdditionalOverview::showIdentifySettings()
{
    auto panel = std::make_unique<QLIdentifySilenceComponent> (settings.getParent());
    // Sized before the launch, because the call-out fits itself around its content. With no parent
    // component given, the target area is in screen coordinates.
    panel->setSize (QLIdentifySilenceComponent::panelWidth, QLIdentifySilenceComponent::panelHeight);
    const auto target = getParentComponent() != nullptr ? getParentComponent()->getScreenBounds() : getScreenBounds();
    juce::CallOutBox::launchAsynchronously (std::move (panel), target, nullptr);
}

void QLAdditionalOverview::setCurrentFile (const playerAttributes& record)
{
    // Stored before applyRegionVisibility, which reads it: a file without metadata gets no region
    // controls.
    hasDictionary = record.metadata != nullptr;
    exportButton.setCurrentFile (record);
    applyRegionVisibility();

    picker.setCurrentFile (record);
    picker.setVisible (true);

    // The null test comes first, so metadata is not touched when there is none.
    const bool midSideFile = hasDictionary && record.metadata->hasKey ("ChannelLayout")
                             && record.metadata->getString ("ChannelLayout") == "M/S";
    midSide.setVisible (midSideFile && regionControlsVisible);
    // Each load overwrites the user's last choice: a "M/S" file switches decoding on, another
    // layout or none switches it off. The write reaches the settings tree and the toggle through
    // the shared value.
    decodeMS = midSideFile;
}

void QLAdditionalOverview::applyRegionVisibility()
{
    const bool show = hasDictionary && regionControlsVisible;
    for (const char* name : { "zoomtoselection", "identsilence", "skipprevious", "skipNext", "capture" })
        getButton (name)->setVisible (show);
    exportButton.setVisible (show);

    // The order must match the indices that the setRecall...Visible methods write: 0 for the rack,
    // 1 for the patch, 2 for the embedded patches.
    const char* recalls[] = { "recallplug", "recallferrite", "recallferritepatch" };
    for (int i = 0; i < 3; ++i)
        getButton (recalls[i])->setVisible (recallVisible[i] && regionControlsVisible);
}

void QLAdditionalOverview::setRecallRackVisible (bool shouldShow)            { recallVisible[0] = shouldShow; applyRegionVisibility(); }
void QLAdditionalOverview::setRecallPatchVisible (bool shouldShow)           { recallVisible[1] = shouldShow; applyRegionVisibility(); }
void QLAdditionalOverview::setRecallEmbeddedPatchesVisible (bool shouldShow) { recallVisible[2] = shouldShow; applyRegionVisibility(); }
void QLAdditionalOverview::setZoomHandler (Handler handler)          { zoomHandler = std::move (handler); }
void QLAdditionalOverview::setSkipPreviousHandler (Handler handler)  { skipPreviousHandler = std::move (handler); }
void QLAdditionalOverview::setSkipNextHandler (Handler handler)      { skipNextHandler = std::move (handler); }
void QLAdditionalOverview::setCaptureHandler (Handler handler)       { captureHandler = std::move (handler); }

void QLAdditionalOverview::setSelectionStart (const juce::Value& start)
{
    // referTo notifies listeners itself when the source changes, so the strip steps aside during
    // the swap and then updates the zoom button once, directly. Removing a listener that was never
    // added, as on the first call, does nothing.
    selectionStart.removeListener (this);
    selectionStart.referTo (start);
    selectionStart.addListener (this);
    updateZoomEnablement();
}

void QLAdditionalOverview::setSelectionEnd (const juce::Value& end)
{
    selectionEnd.removeListener (this);
    selectionEnd.referTo (end);
    selectionEnd.addListener (this);
    updateZoomEnablement();
}

void QLAdditionalOverview::valueChanged (juce::Value&)
{
    updateZoomEnablement();
}

void QLAdditionalOverview::updateZoomEnablement()
{
    // Both ends are read afresh whichever one changed. An unbound value reads as 0, so zoom stays
    // off at 0 and 0 and comes on at, say, 0 and 2.5.
    const bool nothing = (double) selectionStart.getValue() == 0.0 && (double) selectionEnd.getValue() == 0.0;
    getButton ("zoomtoselection")->setEnabled (! nothing);
}

void QLAdditionalOverview::setRegionControlsVisible (bool shouldShow)
{
    regionControlsVisible = shouldShow;
    // An undefined width lets the row fit its children again, while 0 hands its room to the
    // picker. The width does not hide the buttons, hence the visibility calls that follow.
    if (shouldShow)
        regionRow->setWidth (QLFlexNode::undefined);
    else
        regionRow->setWidth (0.0f);
    applyRegionVisibility();
    if (! shouldShow)
        midSide.setVisible (false);
    else
        midSide.setVisible ((bool) decodeMS.getValue());
    // The strip's own size has not changed, so nothing else would trigger the new layout.
    resized();
}

void QLAdditionalOverview::resized()
{
    root->calculateLayout ((float) getWidth(), 30.0f);
    // The row is 30 high whatever the strip's height; the offset puts it at the bottom edge, at y
    // = 10 in a strip 40 high.
    yogaApplyLayout (root, 0, getHeight() - 30, false);
}
