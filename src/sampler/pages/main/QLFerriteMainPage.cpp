/*
 * Builds the sampler's main page and keeps it in step with the engine. The constructor makes the
 * controls and binds several of them to the processor's shared values, then buildLayout ties them
 * to a flex tree that resized applies. A slot change is written to currentSlot, and valueChanged
 * does the scrolling and emits slotChanged, which plug-in editors follow. Meters, clip lamp, voice
 * positions and record time are polled by a timer instead, while the page is showing. Each layer
 * gets a panel and a track made in one call, and the destructor stops animations and callbacks
 * before it frees what they use.
 */
#include "sampler/pages/main/QLFerriteMainPage.h"

#include "app/preferences/QLApplication.h"
#include "app/branding/QLCustomization.h"
#include "platform/commandkeys/QLCommandKeyListener.h"
#include "platform/flex/QLFlexNode.h"
#include "sampler/engine/processor/QLSamplerAudioProcessor.h"
#include "sampler/engine/slot/QLLayerParameterHolder.h"
#include "sampler/engine/slot/QLSamplerFX.h"
#include "sampler/engine/slot/QLSynthesiser.h"
#include "sampler/pages/buttons/QLClipIndicator.h"
#include "sampler/pages/look/QLFerriteMenuLookAndFeel.h"
#include "sampler/pages/look/QLSamplerBasicLookAndFeel.h"
#include "sampler/pages/look/SamplerLookAndFeel.h"
#include "sampler/pages/main/QLFerriteMainPageAnimators.h"
#include "sampler/pages/main/SamplerComponentHolder.h"
#include "sampler/pages/midi/MidiInputPicker.h"
#include "sampler/pages/midi/QLMidiKeyboardComponent.h"
#include "sampler/pages/record/QLSamplerRecButton.h"
#include "sampler/pages/render/QLRenderHand.h"
#include "sampler/pages/theme/QLSamplerFonts.h"
#include "sampler/pages/side/SlotsSidePanelBackground.h"
#include "sampler/pages/slots/QLSlotHolder.h"
#include "sampler/pages/slots/QLSlotTrack.h"
#include "sampler/pages/transfers/SamplerTransferTreeViewItem.h"
#include "sampler/panels/base/QLVUMeterComponent.h"
#include "sampler/panels/layer/QLMasterFxView.h"
#include "sampler/panels/layer/QLSamplerLayerComponent.h"
#include "sampler/presets/browser/QLSamplerPresetsComponent.h"
#include "waveform/animation/QLAnimatable.h"
#include "waveform/animation/QLYogaAnimator.h"
#include "waveform/timeline/QLTimecodeConverter.h"
#include "widgets/buttons/QLInterfaceButton.h"
#include "widgets/components/toolbars/QLMinimizeOver.h"
#include "widgets/freetype/FTFont.h"
#include "widgets/layout/QLYogaLayout.h"
#include "widgets/layout/QLYogaResizableLayoutBar.h"
#include "widgets/lookandfeel/QLProgressBarLF.h"


namespace
{
    // Both states share one path, so the style tells on from off by colour only. The inset is the
    // same on all four sides.
    QLInterfaceButtonStyle pageButtonStyle (const juce::String& pathName, int width, int height, int inset,
                                            juce::uint32 onColour, int placement)
    {
        QLInterfaceButtonStyle style;
        style.normalPath = QLCustomization::getInstance()->getPath (pathName);
        style.toggledPath = style.normalPath;
        style.fillColour = 0xffffffff;
        style.toggledOnColour = onColour;
        style.width = width;
        style.height = height;
        style.insetTop = style.insetLeft = style.insetBottom = style.insetRight = inset;
        style.placement = placement;
        return style;
    }

    // A rate outside the list shows as a bare number without a unit: 88200 gives "88200".
    juce::String sampleRateText (int rate)
    {
        switch (rate)
        {
            case 44100:  return "44.1 kHz";
            case 48000:  return "48 kHz";
            case 96000:  return "96 kHz";
            case 192000: return "192 kHz";
            default:     return juce::String (rate);
        }
    }

    // centre acts across the parent's direction: in the top bar, a row, it centres the component
    // vertically. An undefined size leaves that dimension to the layout.
    QLFlexNode* addNode (QLFlexNode* parent, juce::Component* component, float width = QLFlexNode::undefined,
                         float height = QLFlexNode::undefined, bool centre = true)
    {
        auto* node = parent->appendNewChild (component, width, height);
        if (centre)
            node->setAlignSelf (QLFlexNode::Align::Center);
        return node;
    }

    void setHorizontalMargins (QLFlexNode* node, float left, float right)
    {
        node->setMargin (QLFlexNode::Edge::Left, left);
        node->setMargin (QLFlexNode::Edge::Right, right);
    }
}

// Registers the maker that builds this page where only QLSamplerMainPage is known, so it has to
// run before such a page is asked for.
void QLFerriteMainPage::installAsSamplerPage()
{
    QLSamplerMainPage::setMaker ([] (QLSamplerAudioProcessor& engine) -> std::unique_ptr<QLSamplerMainPage>
    {
        return std::make_unique<QLFerriteMainPage> (engine);
    });
}

//==============================================================================
QLFerriteMainPage::QLFerriteMainPage (QLSamplerAudioProcessor& engine)
    : juce::TimeSliceThread ("fftThread"),
      processor (engine),
      animators (std::make_unique<Animators>())
{
    auto app = QLApplication::getInstance();

    // 2: commands and the menus' look.
    commandManager = std::make_unique<juce::ApplicationCommandManager>();
    menuLookAndFeel = QLFerriteMenuLookAndFeel::getInstance();

    // 3: the menu bar.
    menuBar = std::make_unique<juce::MenuBarComponent> (this);
    menuBar->setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff555555));
    menuBar->setColour (juce::PopupMenu::textColourId, juce::Colour (0xffd3d3d3));
    addAndMakeVisible (*menuBar);
    setWantsKeyboardFocus (true);

    // 4, 5: the page's look and its title face.
    lookAndFeel = std::make_unique<SamplerLookAndFeel>();
    setLookAndFeel (lookAndFeel.get());
    fonts = QLSamplerFonts::getInstance().get();
    titleFont = FTFont::makeFont ("Oswald", "DemiBold", 25.0f);
    setFocusContainerType (juce::Component::FocusContainerType::focusContainer);

    // 6: the layer column.
    layerViewport.setWantsKeyboardFocus (false);
    // The viewport itself lets clicks pass, while the panels inside it still receive them.
    layerViewport.setInterceptsMouseClicks (false, true);
    // The last two arguments also turn off wheel scrolling without bars, so the column moves only
    // when code moves it, and the view stays on one whole panel.
    layerViewport.setScrollBarsShown (false, false, false, false);
    addAndMakeVisible (layerViewport);
    layerHolder = std::make_unique<SamplerComponentHolder>();
    layerHolder->setPanelHeight (100);
    // The false leaves ownership with layerHolder; the viewport must not delete what a unique_ptr
    // also deletes. The slot viewport is set up the same way.
    layerViewport.setViewedComponent (layerHolder.get(), false);

    // 7: the engine's values.
    sampleRate.referTo (processor.sampleRateValue);
    sampleRate.addListener (this);
    currentSlot.referTo (processor.currentSlot);

    // 8: side panel and slot list.
    sidePanel = std::make_unique<SlotsSidePanelBackground> (&processor, commandManager.get());
    addAndMakeVisible (*sidePanel);
    slotHolder = std::make_unique<QLSlotHolder>();
    // The callbacks below can outlive the page. This pointer turns null when the page is deleted,
    // which is why each of them tests it first.
    juce::Component::SafePointer<QLFerriteMainPage> self (this);
    slotHolder->duplicateSlot.connect ([self] (int slot)
    {
        if (self != nullptr)
            self->processor.duplicateSlot (slot, self.getComponent());
    });
    slotHolder->removeSlot.connect ([self] (int slot)
    {
        if (self != nullptr)
            self->removeSlot (slot);
    });
    // This must follow the page's own currentSlot.referTo: referTo takes over the source held at
    // that moment. Now the list, the page and the processor share one slot number.
    slotHolder->currentSlot.referTo (currentSlot);

    // 9: its viewport.
    slotViewport.setInterceptsMouseClicks (false, true);
    slotViewport.setWantsKeyboardFocus (false);
    slotViewport.setScrollBarsShown (true, false);
    slotViewport.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xff636966));
    slotViewport.setViewedComponent (slotHolder.get(), false);
    sidePanel->addAndMakeVisible (slotViewport);
    // The node's context is the component that takes the node's bounds; without it the viewport
    // would be a child that is never placed.
    sidePanel->getSlotListNode()->setContext (&slotViewport);

    // 10: the transfer list.
    transferTree = std::make_unique<juce::TreeView>();
    transferTree->setWantsKeyboardFocus (false);
    transferTree->setMultiSelectEnabled (true);
    transferTree->setIndentSize (0);
    sidePanel->addAndMakeVisible (*transferTree);
    sidePanel->getTransfersNode()->setContext (transferTree.get());

    // 11: preferences.
    ferritePrefs = app->ferritePrefs;
    // A ValueTree listener belongs to the handle it was added to, so the destructor has to remove
    // it through this same member.
    ferritePrefs.addListener (this);
    recents = ferritePrefs.getOrCreateChildWithName ("recents", nullptr);
    // Follows the preference live, and reads false while the property is missing.
    drawPositionLines.referTo (ferritePrefs, "drawPositionLines", nullptr, false);

    // 12: master effects and the preset browser.
    masterFxView = std::make_unique<QLMasterFxView>();
    addAndMakeVisible (*masterFxView);
    presetBrowser = std::make_unique<QLSamplerPresetsComponent> (ferritePrefs, commandManager.get());
    addAndMakeVisible (*presetBrowser);

    // 13
    currentSlot = 0;
    currentSlot.addListener (this);
    animators->animator = QLAnimatableJuggler<float>::getInstance();

    // 14, 15: panel toggles.
    sidePanelToggle = std::make_unique<QLInterfaceButton> ("leftpanel", true);
    sidePanelToggle->setStyle (pageButtonStyle ("leftpanelbox", 25, 25, 3, 0xff8ce8fc, juce::Justification::centred), false);
    sidePanelToggle->clicked.connect ([self] (bool on)
    {
        if (self != nullptr)
            self->setSidePanelVisible (on, true);
    });
    addAndMakeVisible (*sidePanelToggle);

    presetToggle = std::make_unique<QLInterfaceButton> ("presetToggle", true);
    presetToggle->setStyle (pageButtonStyle ("files", 80, 20, 4, 0xff8ce8fc, juce::Justification::centredLeft), false);
    // A button that triggers a command must not flip itself on a click too, or its lit state could
    // drift from what the command did.
    presetToggle->setClickingTogglesState (false);
    presetToggle->setCommand (commandManager.get(), 16385);
    addAndMakeVisible (*presetToggle);

    // 16, 17
    minimiseOverlay = std::make_unique<QLMinimizeOver>();
    minimiseOverlay->setTooltip ("Toggle minimize mode.");
    addAndMakeVisible (*minimiseOverlay);
    midiInputPicker = std::make_unique<MidiInputPicker>();
    midiInputPicker->primaryDevice.referTo (processor.primaryMidiDevice);
    midiInputPicker->secondaryDevice.referTo (processor.secondaryMidiDevice);
    addAndMakeVisible (*midiInputPicker);

    // 18: labels.
    auto makeLabel = [this] (std::unique_ptr<juce::Label>& label, const juce::String& name, juce::Font font,
                             juce::uint32 colour, bool visible)
    {
        label = std::make_unique<juce::Label> (name);
        label->setFont (font);
        label->setColour (juce::Label::textColourId, juce::Colour (colour));
        // Labels passed false join hidden: recordTimeLabel stays so until pollEngine finds a
        // recording running.
        if (visible)
            addAndMakeVisible (*label);
        else
            addChildComponent (*label);
    };
    auto samplerFonts = QLSamplerFonts::getInstance();
    makeLabel (controllerLabel, "controllerLabel", FTFont::makeFont ("Oswald", "DemiBold", 11.0f), 0xff555555, true);
    makeLabel (recordStateLabel, "recordStateLabel", samplerFonts->ralewayBoldTypeface.withHeight (11.0f), 0xffd3d3d3, true);
    makeLabel (recordTimeLabel, "recordTimeLabel", samplerFonts->monoTypeface.withHeight (15.0f), 0xffd3d3d3, false);
    makeLabel (sampleRateLabel, "sampleRateLabel", samplerFonts->monoTypeface.withHeight (10.0f), 0xffd3d3d3, true);
    sampleRateLabel->setJustificationType (juce::Justification::centredRight);

    // 19: the keyboard.
    keyboard = std::make_unique<QLMidiKeyboardComponent> (keyboardState, juce::KeyboardComponentBase::horizontalKeyboard);
    sidePanel->addAndMakeVisible (*keyboard);
    sidePanel->getKeyboardNode()->setContext (keyboard.get());

    // 20: the drag-out handles.
    renderHand = std::make_unique<QLRenderHand> ("saverender", "RENDER");
    reaperHand = std::make_unique<QLRenderHand> ("reaper", "EXPORT TO REAPER");
    addAndMakeVisible (*renderHand);
    addAndMakeVisible (*reaperHand);

    // 21, 22: recorder.
    recButton = std::make_unique<QLSamplerRecButton>();
    recButton->addListener (this);
    addAndMakeVisible (*recButton);
    {
        juce::ValueTree prefs (ferritePrefs);
        // A listener hears later changes only, so the handler is called by hand to apply the
        // stored preference.
        valueTreePropertyChanged (prefs, "writeStems");
    }
    pauseButton = std::make_unique<QLInterfaceButton> ("pausebutton", true);
    pauseButton->setStyle (pageButtonStyle ("pause", 25, 25, 8, 0xff00ffff, juce::Justification::centred), false);
    addAndMakeVisible (*pauseButton);

    // 23
    valueChanged (sampleRate);

    // 24: clip lamp and master gain.
    clipIndicator = std::make_unique<QLClipIndicator>();
    addChildComponent (*clipIndicator);
    masterGain = std::make_unique<juce::Slider> ("masterGain");
    masterGain->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    masterGain->setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    masterGain->setRange (0.0, 1.0);
    masterGain->setLookAndFeel (&QLSamplerBasicLookAndFeel::getInstance());
    masterGain->setDoubleClickReturnValue (true, 0.5);
    // Dragging the knob writes the processor's volume directly, and outside changes move the knob.
    // Binding after setRange lets the incoming volume meet the range 0 to 1.
    masterGain->getValueObject().referTo (processor.masterVolume);
    addAndMakeVisible (*masterGain);

    // 25: meters.
    meterLeft = std::make_unique<QLVUMeterComponent>();
    meterRight = std::make_unique<QLVUMeterComponent>();
    for (auto* meter : { meterLeft.get(), meterRight.get() })
    {
        meter->setVertical (false);
        meter->setMode (0);
        addAndMakeVisible (meter);
    }
    meterLeft->setFalloff (1.5f);
    meterLeft->setHold (1.0f);
    meterRight->setFalloff (2.5f);
    meterRight->setHold (1.5f);

    // 26: status bubble and progress bar.
    statusBubble = std::make_unique<juce::BubbleMessageComponent> (150);
    addChildComponent (*statusBubble);
    // The bar keeps a reference to the progress member and reads it by itself, so setProgress only
    // has to store a number there.
    progressBar = std::make_unique<juce::ProgressBar> (progress);
    progressLookAndFeel = std::make_unique<QLProgressBarLF>();
    progressBar->setLookAndFeel (progressLookAndFeel.get());
    addChildComponent (*progressBar);

    // 27: the layout.
    buildLayout();
    animators->layoutAnimator = QLAnimatableJuggler<QLYogaAnimator>::getInstance();

    // 28: transfers.
    transferList = processor.getRecordingsTree();
    {
        auto root = std::make_unique<SamplerTransferTreeViewItem> (transferList, nullptr);
        root->fileCallback = [self] (const juce::String& path)
        {
            if (self != nullptr)
                self->forwardTransferredFile (path);
        };
        root->commandManager = commandManager.get();
        transferRoot = std::move (root);
    }
    // The tree view doesn't own its root item. transferRoot does, so the destructor detaches it
    // before that member goes.
    transferTree->setRootItem (transferRoot.get());
    // With the root hidden, the transfers themselves appear as the top level.
    transferTree->setRootItemVisible (false);
    sidePanel->clearTransfers = [self] (int)
    {
        if (self != nullptr)
            self->clearTransferList();
    };

    // 29
    sidePanelToggle->setToggleState (true, juce::dontSendNotification);
    setSidePanelVisible (true, false);

    // 30: commands and key mappings (the command table comes with the page's commands).
    commandManager->registerAllCommandsForTarget (this);
    commandManager->setFirstCommandTarget (this); // its only target, focused or not
    commandKeys = std::make_unique<QLCommandKeyListener> (*commandManager->getKeyMappings());
    addKeyListener (commandKeys.get());
    {
        const auto support = app->getSupportFolder();
        jassert (support != juce::File());
        const auto folder = support.getChildFile ("Ferrite");
        if (! folder.isDirectory())
            folder.createDirectory();
        // Saved keys are restored after the commands are registered, so the mappings refer to
        // known commands. The change listener is added after that, so loading isn't reported to
        // the page as a key change.
        restoreKeyCommands (*commandManager->getKeyMappings(), folder.getChildFile ("keycommands.xml"));
    }
    commandManager->getKeyMappings()->addChangeListener (this);

    // 31, 32: slots and velocity curves.
    refreshSlots();
    velocityCurves = juce::ValueTree ("velcurves");
    buildVelocityCurves();
    {
        const auto name = ferritePrefs.getProperty ("velcurve", "Linear").toString();
        // Without a preference the name is "Linear". A name that no built-in curve has yields an
        // invalid tree, which is what applyVelocityCurve then receives.
        applyVelocityCurve (velocityCurves.getChildWithName ("builtins").getChildWithProperty ("name", name));
    }

    // The handles' producers, the minimise handler and the preset panel's size store.
    installExportHandlers();

    // 33, 34
    messageBubble = std::make_unique<juce::BubbleMessageComponent> (150);
    addChildComponent (*messageBubble);
    // slotChanged is emitted by valueChanged and again when the page comes into view, so editors
    // follow in both cases.
    slotChanged.connect ([self] (int slot)
    {
        if (self != nullptr)
            self->followSlotWithPluginEditors (slot);
    });
}

// The order matters: first the timer and animations that could call in, then listeners, borrowed
// looks and the node tree, and last the panels and tracks, while the command manager and the other
// members they were given still exist.
QLFerriteMainPage::~QLFerriteMainPage()
{
    stopTimer();
    if (animators->animator != nullptr)
        animators->animator->removeAll();
    // A running width animation holds a raw pointer to sidePanelNode, so it has to go before the
    // tree is freed below.
    if (animators->layoutAnimator != nullptr)
        animators->layoutAnimator->removeAll();

    commandManager->getKeyMappings()->removeChangeListener (this);
    removeKeyListener (commandKeys.get());
    transferTree->setRootItem (nullptr);
    QLFlexNode::freeRecursive (rootNode);
    rootNode = nullptr;
    // A component must not keep pointing at a look that is destroyed before it, so the three set
    // by this page are cleared here.
    progressBar->setLookAndFeel (nullptr);
    masterGain->setLookAndFeel (nullptr);
    setLookAndFeel (nullptr);

    // A normal close leaves no recovery copy.
    const auto path = ferritePrefs.getProperty ("libraryPath").toString();
    // An empty or relative path is sorted out before a File is made from it; JUCE's File expects
    // an absolute path.
    if (juce::File::isAbsolutePath (path) && juce::File (path).isDirectory())
    {
        const auto backup = juce::File (path).getChildFile ("backup.fe88");
        if (backup.existsAsFile())
            backup.deleteFile();
    }

    ferritePrefs.removeListener (this);
    recorderState.removeListener (this);
    pauseState.removeListener (this);
    currentSlot.removeListener (this);
    sampleRate.removeListener (this);
    recButton->removeListener (this);

    // The viewports let go of the two holders first, so neither looks at its content while that is
    // being emptied.
    layerViewport.setViewedComponent (nullptr, false);
    slotViewport.setViewedComponent (nullptr, false);
    slotHolder->clearTracks();
    layerHolder->removeAll();
}

//==============================================================================
void QLFerriteMainPage::buildLayout()
{
    // From top to bottom: menu bar, top bar, progress bar, preset browser, divider, then the row
    // with side panel and layers. The page owns the tree through this raw pointer, and the
    // destructor frees it.
    rootNode = QLFlexNode::create();
    rootNode->setFlex (1.0f);

    addNode (rootNode, menuBar.get(), QLFlexNode::undefined, 16.0f, false);

    auto* topBar = rootNode->appendNewChild (nullptr, QLFlexNode::undefined, 40.0f);
    topBar->setFlexDirection (QLFlexNode::Direction::Row);

    addNode (topBar, sidePanelToggle.get(), 20.0f, 20.0f)->setMargin (QLFlexNode::Edge::Left, 10.0f);
    setHorizontalMargins (addNode (topBar, presetToggle.get(), 80.0f, 20.0f), 10.0f, 10.0f);
    setHorizontalMargins (addNode (topBar, minimiseOverlay.get(), 25.0f, 25.0f), 10.0f, 10.0f);
    auto* filler = topBar->appendNewChild();
    // A spacer of 50 pixels that may shrink to nothing, so a narrow window loses empty space here
    // first.
    filler->setFlexBasis (50.0f);
    filler->setFlexShrink (1.0f);
    addNode (topBar, midiInputPicker.get(), 200.0f, 25.0f);
    addNode (topBar, controllerLabel.get(), 50.0f, 15.0f)->setMargin (QLFlexNode::Edge::Top, 4.0f);
    // This gap grows twice as fast as the one after the export handles: 300 spare pixels are split
    // into 200 here and 100 there.
    topBar->appendNewChild()->setFlexGrow (1.0f);
    addNode (topBar, renderHand.get(), 80.0f, 25.0f);
    addNode (topBar, reaperHand.get(), 150.0f, 25.0f)->setMargin (QLFlexNode::Edge::Left, 10.0f);
    topBar->appendNewChild()->setFlexGrow (0.5f);
    addNode (topBar, recButton.get(), 30.0f, 25.0f);
    addNode (topBar, pauseButton.get(), 25.0f, 25.0f);
    auto* labels = topBar->appendNewChild (nullptr, 60.0f);
    auto* rateNode = labels->appendNewChild (sampleRateLabel.get());
    rateNode->setMargin (QLFlexNode::Edge::Top, 3.0f);
    rateNode->setFlexGrow (0.3f);
    labels->appendNewChild (recordStateLabel.get())->setFlexGrow (0.7f);
    addNode (topBar, recordTimeLabel.get(), 80.0f, 25.0f);
    filler = topBar->appendNewChild();
    filler->setFlexBasis (100.0f);
    filler->setFlexShrink (1.0f);
    addNode (topBar, clipIndicator.get(), 62.0f, 22.0f)->setMargin (QLFlexNode::Edge::Right, 15.0f);
    addNode (topBar, masterGain.get(), 22.0f, 22.0f);
    auto* meters = topBar->appendNewChild (nullptr, 75.0f);
    setHorizontalMargins (meters, 5.0f, 5.0f);
    meters->setJustifyContent (QLFlexNode::Justify::Center);
    meters->appendNewChild (meterLeft.get(), QLFlexNode::undefined, 10.0f);
    meters->appendNewChild (meterRight.get(), QLFlexNode::undefined, 10.0f)->setMargin (QLFlexNode::Edge::Top, 2.0f);

    rootNode->appendNewChild (progressBar.get(), QLFlexNode::undefined, 10.0f);

    presetNode = rootNode->appendNewChild (presetBrowser.get());
    presetNode->setFlexDirection (QLFlexNode::Direction::Row);
    // The browser gets no height and no growth here, so it starts closed, and the main row takes
    // the rest of the page.
    presetNode->setMinHeight (0.0f);
    presetNode->setFlexGrow (0.0f);

    // The divider's place is reserved now to keep the order of rows. Its component is attached
    // further down, since it needs the nodes on both sides of it.
    layoutBarNode = rootNode->appendNewChild (nullptr, QLFlexNode::undefined, 0.0f);

    mainRowNode = rootNode->appendNewChild();
    mainRowNode->setFlexDirection (QLFlexNode::Direction::Row);
    mainRowNode->setFlexGrow (1.0f);
    sidePanelNode = mainRowNode->appendNewChild (sidePanel.get(), 200.0f);
    mainRowNode->appendNewChild (&layerViewport)->setFlexGrow (1.0f);

    layoutBar = std::make_unique<QLYogaResizableLayoutBar> (presetNode, mainRowNode, false);
    juce::Component::SafePointer<QLFerriteMainPage> self (this);
    addAndMakeVisible (*layoutBar);
    layoutBarNode->setContext (layoutBar.get());
    // Replaces the 200 given above: the panel starts at width 0, and the constructor then opens it
    // to 270 through setSidePanelVisible.
    sidePanelNode->setWidth (0.0f);
}

// Lays out the flex tree, then sizes the content of the two viewports, which the tree doesn't
// cover. Animations and setSidePanelVisible call this directly as well, whenever a node's width
// changes but the page's own size doesn't.
void QLFerriteMainPage::resized()
{
    if (rootNode != nullptr)
    {
        rootNode->calculateLayout ((float) getWidth(), (float) getHeight());
        yogaApplyLayout (rootNode, 0, 0, false);
    }

    // Read after the layout is applied, because the layout sets the viewport's height. Each panel
    // becomes exactly that high.
    const auto panelHeight = layerViewport.getHeight();
    layerHolder->setPanelHeight (panelHeight);
    layerHolder->setSize (layerViewport.getMaximumVisibleWidth(), layerHolder->getHeight());
    layerHolder->resized();
    // Keeps the current slot in view at the new height: with panels 600 high, slot 2 puts the
    // holder at -1200.
    layerHolder->setTopLeftPosition (0, -(panelHeight * (int) currentSlot.getValue()));
    slotHolder->setSize (slotViewport.getMaximumVisibleWidth(), slotHolder->getHeight());
}

void QLFerriteMainPage::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1c1e21));
    if (presetToggle != nullptr)
    {
        g.setFont (FTFont::makeFont ("Oswald", "DemiBold", 12.0f));
        g.setColour (juce::Colour (presetToggle->getToggleState() ? 0xff8ce8fc : 0xffadadad));
        // The y of 28 relies on buildLayout: a 16 pixel menu bar and a 40 pixel top bar put the
        // centred toggle at 26. Changing either height means changing this number too.
        g.drawText ("PRESETS", juce::Rectangle<int> (presetToggle->getX() + 30, 28, 50, 20), juce::Justification::centredLeft, false);
    }
}

float QLFerriteMainPage::getSidePanelWidth() const
{
    return sidePanelNode != nullptr ? yogaNodeWidth (QLYogaNodeRef (sidePanelNode)) : 0.0f;
}

// Opens the panel to 270 or closes it to 0. Without animation the width is set and laid out before
// the call returns; otherwise it runs linearly over 0.2 seconds from the present width. Before the
// layout exists it does nothing.
void QLFerriteMainPage::setSidePanelVisible (bool show, bool animate)
{
    if (sidePanelNode == nullptr)
        return;

    const auto current = yogaNodeWidth (QLYogaNodeRef (sidePanelNode));
    slotHolder->setCollapsed (current <= 0.5f);
    const float target = show ? 270.0f : 0.0f;

    if (! animate || animators->layoutAnimator == nullptr)
    {
        sidePanelNode->setWidth (target);
        resized();
        return;
    }

    juce::Component::SafePointer<QLFerriteMainPage> self (this);
    animators->sidePanelAnimator = std::make_unique<QLYogaAnimator> (sidePanelNode, [self]
    {
        if (self != nullptr)
            self->resized();
    });
    auto* node = sidePanelNode;
    auto* animation = new QLAnimatable<QLYogaAnimator> (animators->sidePanelAnimator.get(), 0.2, QLEasing::linear);
    // Each step sets the node's width and lays out the whole page, so the layers give up what the
    // panel takes. The node is captured raw; the destructor keeps that valid by emptying the
    // juggler before freeing the tree.
    animation->addProperty ([self, node] (float width)
                            {
                                if (self == nullptr)
                                    return;
                                node->setWidth (width);
                                self->resized();
                            },
                            [node] { return yogaNodeWidth (QLYogaNodeRef (node)); }, target);
    animators->layoutAnimator->add (animation);
    animators->layoutAnimator->restart();
}

// Looks through the page's direct children by name or component ID. An unknown name asserts in a
// debug build and otherwise returns the menu bar, so the reference is always to a real component.
juce::Component& QLFerriteMainPage::getTopBarChild (const juce::String& name) const
{
    for (auto* child : getChildren())
        if (child->getName() == name || child->getComponentID() == name)
            return *child;
    jassertfalse;
    return *menuBar;
}

//==============================================================================
int QLFerriteMainPage::getNumLayerPanels() const
{
    return layerHolder->getNumPanels();
}

QLSamplerLayerComponent* QLFerriteMainPage::getLayerPanel (int index) const
{
    return layerHolder->getPanel (index);
}

// A null slot is ignored; otherwise the work is done by the overload for the slot's parameter
// holder.
void QLFerriteMainPage::createLayerComponent (QLSynthesiser* slot)
{
    if (slot != nullptr)
        createLayerComponent (slot->getHolder());
}

// Adds one panel and one track for the layer in the same call, so both lists keep the same order
// and one index serves for either. Layers therefore have to be created in slot order.
QLSamplerLayerComponent* QLFerriteMainPage::createLayerComponent (QLLayerParameterHolder& layer)
{
    auto panel = QLSamplerLayerComponent::create (layer, currentSlot, commandManager.get(), this);
    auto* made = panel.get();

    juce::Component::SafePointer<QLFerriteMainPage> self (this);
    made->setLoadAction ([self] (int slot)
    {
        if (self != nullptr)
            self->processor.loadControllerSignal (slot);
    });
    // The recalled sound goes back to the program, which makes it the current sound of the player.
    made->setRecallAction ([self] (int, const playerAttributes& sound)
    {
        if (self != nullptr)
            self->processor.playerAttributesSignal (sound);
    });
    made->setClearAction ([self] (int slot)
    {
        if (self != nullptr)
            self->processor.clearSlot (slot);
    });
    layerHolder->add (std::move (panel));

    jassert (slotHolder != nullptr);
    slotHolder->addTrack (new QLSlotTrack (layer, commandManager.get()));

    // Polling starts with the first layer, at 25 times a second. The test keeps further layers
    // from restarting the interval, and after resetSlots the next layer starts it again.
    if (! isTimerRunning())
        startTimer (40);
    return made;
}

// Reloads a panel from its layer without selecting it; setCurrentSlot does the selecting. An index
// without a panel asserts and changes nothing.
void QLFerriteMainPage::showLayer (int slotIndex)
{
    if (! juce::isPositiveAndBelow (slotIndex, layerHolder->getNumPanels()))
    {
        jassertfalse;
        return;
    }
    layerHolder->getPanel (slotIndex)->refreshFromLayer();
}

void QLFerriteMainPage::refreshSlots()
{
    slotHolder->refreshTracks();
    sidePanel->repaint();
}

// Panels and tracks were built on the layers' parameter holders, so they go before the processor
// drops its slots. Without rebuild the page stays empty, with the timer stopped, until a layer is
// created.
void QLFerriteMainPage::resetSlots (bool rebuild)
{
    layerHolder->removeAll();
    slotHolder->clearTracks();
    currentSlot = 0;
    stopTimer();
    processor.removeAllSlots();
    if (rebuild)
        processor.createDefaultSlots (this);
    repaint();
}

// Only writes the shared value. Scrolling and the slotChanged signal follow in valueChanged, which
// JUCE calls later from the message loop, so the view hasn't moved yet when this returns.
void QLFerriteMainPage::setCurrentSlot (int slotIndex)
{
    currentSlot = slotIndex;
}

// The second argument leaves other selected items as they are. An empty list or a missing root is
// ignored.
void QLFerriteMainPage::selectFirstTransfer()
{
    if (auto* root = transferTree->getRootItem())
        if (root->getNumSubItems() > 0)
            root->getSubItem (0)->setSelected (true, false);
}

// The recovery copy has the name that the destructor deletes on a normal close, so the two must be
// changed together.
void QLFerriteMainPage::saveBackupPatch()
{
    processor.saveStateToLibrary ("backup.fe88");
}

void QLFerriteMainPage::closeAllPluginEditors()
{
    for (int i = 0; i < processor.getNumSlots(); ++i)
        if (auto* slot = processor.getSlot (i))
            slot->getHolder().closePluginEditors (false);
}

// Moves the current slot's four plug-in editors by delta. Other slots need no move, since
// followSlotWithPluginEditors closes theirs.
void QLFerriteMainPage::moveFloatingEditors (juce::Point<int> delta)
{
    auto* slot = processor.getSlot ((int) currentSlot.getValue());
    if (slot == nullptr)
        return;
    if (auto* chain = slot->getHolder().getEffectChain())
        for (auto name : { "plugina", "pluginb", "pluginc", "plugind" })
            chain->movePluginEditorBy (name, delta);
}

void QLFerriteMainPage::followSlotWithPluginEditors (int slot)
{
    // The current slot's plug-in editors show, every other slot's close; a hidden page leaves
    // them alone (hiding closed them all).
    if (! isShowing())
        return;
    for (int i = 0; i < processor.getNumSlots(); ++i)
        if (auto* synth = processor.getSlot (i))
        {
            if (i == slot)
                synth->getHolder().showActivePluginEditors (this);
            else
                synth->getHolder().closePluginEditors (false);
        }
}

bool QLFerriteMainPage::prepareRecall (juce::MemoryBlock& block)
{
    processor.getStateInformation (block);
    return true;
}

std::shared_ptr<juce::MemoryBlock> QLFerriteMainPage::takeRecordedMidi()
{
    return processor.stopMidiRecording();
}

// Goes through takeRecordedMidi, so asking for the data also stops the MIDI recording. When there
// is none, the result is an empty block.
juce::MemoryBlock QLFerriteMainPage::getRecordedMidi()
{
    if (auto midi = takeRecordedMidi())
        return *midi;
    return {};
}

void QLFerriteMainPage::showMessageBubble (const juce::String& title, const juce::String& text)
{
    juce::AttributedString message;
    message.append (title + "\n", juce::Font (14.0f, juce::Font::bold), juce::Colours::white);
    message.append (text, juce::Font (13.0f), juce::Colours::white);
    // The bubble points at a single pixel in the middle of the page and goes after 2 seconds or on
    // a click. The last argument must stay false: statusBubble owns the component, so it may not
    // delete itself.
    statusBubble->showAt (juce::Rectangle<int> (getWidth() / 2, getHeight() / 2, 1, 1), message, 2000, true, false);
}

void QLFerriteMainPage::clearTransferList()
{
    processor.clearRecordings();
}

//==============================================================================
void QLFerriteMainPage::setRecorderState (juce::ValueTree state)
{
    // Listeners come off before the tree and the value are pointed elsewhere, because JUCE reports
    // such a redirection to listeners still attached. They go back on once everything refers to
    // the new recorder.
    recorderState.removeListener (this);
    recorderState = state;
    jassert (pauseButton != nullptr);
    pauseState.removeListener (this);
    pauseState.referTo (recorderState.getPropertyAsValue ("pauseState", nullptr));
    // The pause button and the tree's property now share one value: a click writes pauseState, and
    // a change from the recorder moves the button. Either one reaches valueChanged, which updates
    // the label.
    pauseButton->getToggleStateValue().referTo (pauseState);
    pauseState.addListener (this);
    recorderState.addListener (this);

    // The controls start in the tree's state.
    if (recorderState.isValid() && ! (bool) recorderState.getProperty ("recState", false))
        valueTreePropertyChanged (recorderState, "recState");
}

// The argument isn't needed, since visibilityChanged asks isShowing, which also takes the parents
// and the window into account.
void QLFerriteMainPage::visibilityChangedByWindow (bool)
{
    visibilityChanged();
}

void QLFerriteMainPage::visibilityChanged()
{
    if (isShowing())
    {
        // Emitted directly, because assigning currentSlot the number it already has would notify
        // nobody. This brings back the editors that hiding the page closed.
        slotChanged ((int) currentSlot.getValue());
        refreshSlots();
    }
    else
    {
        closeAllPluginEditors();
    }
}

// Zero or more shows the bar and disables the page; a negative value ends the job and enables it
// again. So 0.5 locks the page at half progress, and -1 stores 0 and hides the bar after a short
// wait.
void QLFerriteMainPage::setProgress (double value)
{
    setEnabled (value < 0.0);
    progress = value < 0.0 ? 0.0 : value;

    if (progressBar == nullptr)
        return;

    if (value >= 0.0)
    {
        progressBar->setVisible (true);
        return;
    }

    // The bar's last step stays in view for a moment.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    juce::Component::SafePointer<QLFerriteMainPage> self (this);
    juce::MessageManager::callAsync ([self]
    {
        // Messages are handled during the wait, so a new job may have begun and disabled the page
        // again. In that case the bar stays.
        if (self != nullptr && self->isEnabled())
            self->progressBar->setVisible (false);
    });
}

// One listener serves several values. They are told apart by their source, because the Value
// passed in need not be the member object itself.
void QLFerriteMainPage::valueChanged (juce::Value& value)
{
    if (value.refersToSameSourceAs (currentSlot))
    {
        const int n = layerHolder->getNumPanels();
        const int slot = (int) currentSlot.getValue();
        // The slot number wraps: with 4 panels, 4 becomes 0 and -1 becomes 3. The corrected number
        // is written back and the method returns, so the scrolling and the signal happen once, on
        // the call that the correction causes.
        if (n > 0 && slot >= n)
        {
            currentSlot = 0;
            return;
        }
        if (n > 0 && slot < 0)
        {
            currentSlot = n - 1;
            return;
        }
        layerHolder->showPanel (slot);
        // The view and the holder are set to the same offset with opposite signs: at a height of
        // 600, slot 2 gives a view position of 1200 and a holder top of -1200. They agree because
        // resized gives the panels the viewport's height.
        layerViewport.setViewPosition (0, layerViewport.getHeight() * slot);
        layerHolder->setTopLeftPosition (0, -(layerHolder->getPanelHeight() * slot));
        slotChanged (slot);
        return;
    }

    if (value.refersToSameSourceAs (pauseState))
    {
        // The text depends on the record button as well: pausing while it is off leaves the label
        // empty.
        if (recButton->getToggleState())
            recordStateLabel->setText ((bool) pauseState.getValue() ? "PAUSED" : "RECORDING", juce::dontSendNotification);
        else
            recordStateLabel->setText ({}, juce::dontSendNotification);
        return;
    }

    if (value.refersToSameSourceAs (sampleRate))
        sampleRateLabel->setText (sampleRateText ((int) sampleRate.getValue()), juce::dontSendNotification);
}

// The timer keeps running while the page is hidden; only the polling is skipped, so it picks up
// again within 40 ms of being shown.
void QLFerriteMainPage::timerCallback()
{
    if (isShowing())
        pollEngine();
}

void QLFerriteMainPage::pollEngine()
{
    const auto message = processor.getLastMidiMessage();
    // Shows the last MIDI message only if it is a controller, such as "CC#74"; any other message
    // clears the label.
    if (message.isController())
        controllerLabel->setText ("CC#" + juce::String (message.getControllerNumber()), juce::dontSendNotification);
    else
        controllerLabel->setText ({}, juce::dontSendNotification);

    meterLeft->setLevel (processor.getMasterLevel (0));
    meterRight->setLevel (processor.getMasterLevel (1));

    // The preference is read on each poll, so a change takes effect on the next one.
    updateClipLamp (*clipIndicator, processor.getMasterClip (0), processor.getMasterClip (1),
                    (bool) QLApplication::getInstance()->v5Prefs.getProperty ("recThirtyTwoBit", false));

    const int slot = (int) currentSlot.getValue();
    if (juce::isPositiveAndBelow (slot, processor.getNumSlots()))
        if (auto* panel = layerHolder->getPanel (slot))
        {
            // The positions callback may run after this method has returned, when the panel could
            // be gone, so it holds a pointer that turns null with it.
            juce::Component::SafePointer<QLSamplerLayerComponent> target (panel);
            if (drawPositionLines.get())
                processor.getVoicePositions (slot, [target] (const juce::ValueTree& positions)
                {
                    if (target != nullptr)
                        target->setVoicePositions (positions);
                });
            // These callbacks write to locals by reference, so they have to run before the getter
            // returns. Both start at 0 in case no call is made.
            float first = 0.0f, second = 0.0f;
            processor.getTimelineAPosition (slot, [&first] (float p) { first = p; });
            processor.getTimelineBPosition (slot, [&second] (float p) { second = p; });
            panel->setEnvelopePositions (first, second);
        }

    const bool recording = recorderState.isValid() && (bool) recorderState.getProperty ("recState", false)
                            && recorderState.hasProperty ("getRecordTime");
    if (recording)
    {
        const auto getTime = recorderState.getProperty ("getRecordTime");
        double seconds = 0.0;
        // The recorder publishes its clock as a function stored in a property. If the property
        // holds anything else, getNativeFunction is empty and the time stays 0.
        if (auto function = getTime.getNativeFunction())
            seconds = (double) function (juce::var::NativeFunctionArgs (juce::var(), nullptr, 0));
        recordTimeLabel->setVisible (true);
        recordTimeLabel->setText (QLTimecodeConverter::formatTimecode (seconds), juce::dontSendNotification);
    }
    else
    {
        recordTimeLabel->setVisible (false);
    }
}

// Two zero readings switch the lamp off, and any other reading lights it unless 32-bit recording
// is on. In that mode a clip leaves the lamp as it was: (0, 0.3) lights it with false and changes
// nothing with true.
void QLFerriteMainPage::updateClipLamp (QLClipIndicator& lamp, float clipLeft, float clipRight, bool thirtyTwoBit)
{
    if (clipLeft == 0.0f && clipRight == 0.0f)
        lamp.setClipping (false);
    else if (! thirtyTwoBit)
        lamp.setClipping (true);
}

//==============================================================================
void QLFerriteMainPage::filesDropped (const juce::StringArray& files, int, int)
{
    jassert (files.size() == 1);
    // Only the first file is opened. Dropping several asserts in a debug build, and the others are
    // ignored.
    if (! files.isEmpty())
        openFile (juce::File (files[0]), true);
}

juce::KeyPressMappingSet* QLFerriteMainPage::getKeyMappings() const
{
    return commandManager->getKeyMappings();
}
