/*
 * Draws one slot's strip and connects its controls to the slot's layer, reached through `holder`.
 * Layer changes arrive by three routes: the parameterChanged signal updates sliders and buttons,
 * two bound Values report a new sound or note, and a tree listener follows the load history. A new
 * sound refreshes soundRecord, from which paint takes the name and the cached artwork. Clicks and
 * drags go out to the listeners, while loads go to the main page found among the parent
 * components. Callbacks that may run late, such as menu results, hold a weak reference to the
 * strip.
 */
#include "sampler/pages/slots/QLSlotTrack.h"
#include "widgets/picturecodec/QLFreeImageCodec.h"

#include "widgets/freetype/FTFont.h"

#include "app/branding/QLCustomization.h"
#include "foundation/files/FileNameHelpers.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/flex/QLFlexNode.h"
#include "sampler/engine/controls/QLSideChainComponent.h"
#include "sampler/engine/processor/QLSamplerAudioProcessor.h"
#include "sampler/engine/slot/QLLayerParameterHolder.h"
#include "sampler/engine/slot/QLSynthesiser.h"
#include "sampler/pages/main/QLFerriteMainPage.h"
#include "sampler/pages/midi/QLSamplerMidiDesignator.h"
#include "sampler/pages/theme/QLDefaultLookAndFeel.h"
#include "sampler/pages/slider/QLSamplerSlider.h"
#include "sampler/pages/slots/QLSlotHolder.h"
#include "sampler/panels/base/QLSoloButton.h"
#include "sampler/panels/base/QLVUMeterComponent.h"
#include "scanning/gateway/QLAudioScanner.h"
#include "widgets/buttons/QLInterfaceButton.h"
#include "widgets/freetype/FTFont.h"
#include "widgets/layout/QLYogaLayout.h"
#include "widgets/picturecodec/QLImageResizing.h"

namespace
{
    void styleSlotSwitch (QLSoloButton& button, juce::uint32 backgroundOn)
    {
        button.setColour (0x1004010, juce::Colours::white);
        button.setColour (0x1004011, juce::Colour (0xff525252));
        button.setColour (0x1004012, juce::Colour (backgroundOn));
    }

    // Switches are stored as numbers: above 0.5 is on, and a missing property counts as off.
    bool switchIsOn (const juce::ValueTree& tree, const char* id)  { return (float) tree.getProperty (id, 0.0f) > 0.5f; }

    /** The number after "A" in a channel file's token; 0 when it is none. */
    int aChannelNumber (const juce::File& file)
    {
        const auto token = aChannelToken (file);
        if (! token.startsWithChar ('A'))
            return 0;
        // getIntValue reads the leading digits, so "A12" gives 12 and an "A" followed by other
        // text gives 0; the clamp also turns a negative number into 0, leaving callers one value
        // to test for.
        return juce::jmax (0, token.substring (1).getIntValue());
    }

    // Leaves out the channel suffix and the extension, so that the channel files of one set
    // compare equal.
    juce::String splitBaseName (const juce::File& file)
    {
        juce::String base, suffix, extension;
        splitChannelSuffix (file.getFileName(), base, suffix, extension);
        return base;
    }
}

QLSlotTrack::QLSlotTrack (QLLayerParameterHolder& l, juce::ApplicationCommandManager* commands)
    : QLFXBase (l),
      volter (FTFont::makeFont ("Volter (Goldfish)", "Regular", 9.0f)),
      oswaldRegular (FTFont::makeFont ("Oswald Regular", "Regular", 12.0f)),
      commandManager (commands)
{
    // A ValueTree is a handle to shared data, so this copy reads and binds to the layer's own
    // properties.
    auto tree = holder->effectTree;

    meterLeft = std::make_unique<QLVUMeterComponent>();
    meterRight = std::make_unique<QLVUMeterComponent>();
    for (auto* meter : { meterLeft.get(), meterRight.get() })
    {
        meter->setFalloff (2.5f);
        meter->setHold (1.5f);
        meter->setMode (0);
        addAndMakeVisible (meter);
    }

    historyButton = std::make_unique<QLInterfaceButton> ("loadHistory", false);
    {
        QLInterfaceButtonStyle style;
        style.normalPath = QLCustomization::getInstance()->getPath ("history");
        style.fillColour = 0xff555555;
        style.width = 18;
        style.height = 18;
        style.insetTop = style.insetLeft = style.insetBottom = style.insetRight = 2;
        style.placement = juce::Justification::centred;
        historyButton->setStyle (style, false);
    }
    historyButton->onClick = [this] { showHistoryMenu(); };
    // Added hidden; valueTreeChildAdded shows it once the history holds more than one entry.
    addChildComponent (*historyButton);

    soloButton = std::make_unique<QLSoloButton> ("layer_solo", "S");
    styleSlotSwitch (*soloButton, 0xfff0ff00);
    soloButton->setColour (0x1004013, juce::Colour (0xff581e1e));
    // The state comes from the tree, so setting it must not be reported as a click.
    soloButton->setToggleState (switchIsOn (tree, "layer_solo"), juce::dontSendNotification);
    soloButton->setTooltip ("Solos a slot");
    addButton (soloButton.get(), true);

    muteButton = std::make_unique<QLSoloButton> ("layer_mute", "M");
    styleSlotSwitch (*muteButton, 0xffeb3325);
    muteButton->setToggleState (switchIsOn (tree, "layer_mute"), juce::dontSendNotification);
    muteButton->setTooltip ("Mutes a slot");
    addButton (muteButton.get(), true);

    releaseButton = std::make_unique<QLSoloButton> ("layer_reltrigger", "REL TRIGGER");
    styleSlotSwitch (*releaseButton, 0xffeb3325);
    releaseButton->setToggleState ((bool) tree.getProperty ("layer_reltrigger", false), juce::dontSendNotification);
    releaseButton->setTooltip ("Toggle Release Trigger for this layer");
    addButton (releaseButton.get(), true);

    // The connection is cut in the destructor; the weak reference additionally makes the call do
    // nothing if the strip has already gone.
    juce::WeakReference<QLSlotTrack> self (this);
    parameterConnection = holder->parameterChanged.connect ([self] (juce::String id)
    {
        if (self != nullptr)
            self->parameterChanged (id);
    });

    volumeSlider = std::make_unique<QLSamplerSlider> ("masterfade_vol", juce::Slider::RotaryHorizontalVerticalDrag);
    volumeSlider->setPopupDisplayEnabled (true, true, this, 2000);
    volumeSlider->setColour (juce::Slider::backgroundColourId, juce::Colours::transparentBlack);
    volumeSlider->setSliderStyle (juce::Slider::LinearHorizontal);
    volumeSlider->setColour (juce::Slider::trackColourId, juce::Colours::black);
    volumeSlider->setValue ((double) tree.getProperty ("masterfade_vol", 0.740818), juce::dontSendNotification);
    addSlider (volumeSlider.get(), true);

    midiDesignator = std::make_unique<QLSamplerMidiDesignator> ("layer_midi", tree, "MIDI");
    midiDesignator->setSize (65, 16);
    midiDesignator->setChoices ({ "OMNI - EITHER MIDI CONTROLLER", "MAIN MIDI CONTROLLER", "SECONDARY MIDI CONTROLLER" });
    addAndMakeVisible (midiDesignator.get());

    sideChain = std::make_unique<QLSideChainComponent> (holder);
    sideChain->setSize (40, 15);
    addAndMakeVisible (*sideChain);

    // Both Values share their source with the tree property, without an undo manager, so a write
    // to the property reaches valueChanged.
    hasSoundValue.referTo (tree.getPropertyAsValue ("layer_hassound", nullptr));
    currentNoteValue.referTo (tree.getPropertyAsValue ("layer_currentnote", nullptr));
    hasSoundValue.addListener (this);
    currentNoteValue.addListener (this);
    // JUCE attaches a listener to the ValueTree object it is added through, not to the shared
    // data, so this handle has to be a member that lives as long as the strip.
    historyTree = holder->loadHistory;
    historyTree.addListener (this);

    // The nodes are appended in the order MIDI choice, side chain, release button.
    // childBoundsChanged finds the side chain as child 1, so a node inserted before it means
    // changing that index too.
    bottomRow = QLFlexNode::create();
    bottomRow->setFlexDirection (QLFlexNode::Direction::Row);
    bottomRow->setHeight (25.0f);
    bottomRow->setAlignItems (QLFlexNode::Align::Center);
    bottomRow->setJustifyContent (QLFlexNode::Justify::FlexStart);
    auto* midiNode = bottomRow->appendNewChild (midiDesignator.get(), 64.0f, 16.0f);
    midiNode->setMargin (QLFlexNode::Edge::Left, 2.0f);
    auto* sideChainNode = bottomRow->appendNewChild (sideChain.get());
    auto* sideChainComponent = sideChain.get();
    // The side chain sets its own size, so its node asks for the component's current width and
    // height instead of having fixed ones.
    sideChainNode->setMeasureFunction ([sideChainComponent] (float, float)
    {
        return QLFlexNode::Size { (float) sideChainComponent->getWidth(), (float) sideChainComponent->getHeight() };
    });
    sideChainNode->setMargin (QLFlexNode::Edge::Top, 2.0f);
    sideChainNode->setMargin (QLFlexNode::Edge::Left, 3.0f);
    sideChainNode->setMargin (QLFlexNode::Edge::Right, 3.0f);
    auto* releaseNode = bottomRow->appendNewChild (releaseButton.get(), 75.0f, 15.0f);
    releaseNode->setMargin (QLFlexNode::Edge::Right, 2.0f);
}

QLSlotTrack::~QLSlotTrack()
{
    // Incoming calls are cut off first, while the controls they touch still exist. bottomRow is a
    // raw pointer owned by the strip, so its node tree is freed here by hand.
    parameterConnection.disconnect();
    historyTree.removeListener (this);
    hasSoundValue.removeListener (this);
    currentNoteValue.removeListener (this);
    QLFlexNode::freeRecursive (bottomRow);
}

//==============================================================================
void QLSlotTrack::addListener (Listener* listener)
{
    if (listener == nullptr)
    {
        jassertfalse;
        return;
    }
    // Adding the same listener twice has no effect. The strip keeps a plain pointer and does not
    // own the listener, which must therefore stay valid for as long as the strip can notify it.
    listeners.addIfNotAlreadyThere (listener);
}

void QLSlotTrack::setSelected (bool shouldBeSelected, bool notify)
{
    // Setting the same state again does nothing, which also ends the round trip: a click selects
    // and notifies, the list updates its current slot, and the list's own setSelected call for
    // this strip stops here.
    if (shouldBeSelected == selected)
        return;

    selected = shouldBeSelected;
    if (notify)
        for (int i = listeners.size(); --i >= 0;)
            listeners.getUnchecked (i)->slotSelectionChanged (this, selected);
    repaint();
}

// Changes this strip alone. notifyDropHighlight goes through the listeners instead, so that the
// list can clear the other strips at the same time.
void QLSlotTrack::setDropHighlight (bool highlighted)
{
    dropHighlight = highlighted;
    repaint();
}

void QLSlotTrack::notifyDropHighlight (bool highlighted)
{
    for (int i = listeners.size(); --i >= 0;)
        listeners.getUnchecked (i)->slotDropHighlightChanged (this, highlighted);
}

void QLSlotTrack::updateMeters()
{
    meterLeft->setLevel (holder->getMeterLevel (0));
    meterRight->setLevel (holder->getMeterLevel (1));
}

void QLSlotTrack::refreshToggles()
{
    auto tree = holder->effectTree;
    releaseButton->setToggleState ((bool) tree.getProperty ("layer_reltrigger", false), juce::dontSendNotification);
    // Solo is the one switch set with a synchronous notification: its click listeners run before
    // this returns if the state changes. The other two change only what they show.
    soloButton->setToggleState (switchIsOn (tree, "layer_solo"), juce::sendNotificationSync);
    muteButton->setToggleState (switchIsOn (tree, "layer_mute"), juce::dontSendNotification);
}

void QLSlotTrack::parameterChanged (const juce::String& id)
{
    const auto value = holder->getParameterValue (id);

    if (auto* slider = findSlider (id))
    {
        // Set silently, because the value came from the layer and must not be sent back as a
        // user's edit.
        slider->setValue (value, juce::dontSendNotification);
        return;
    }
    if (auto* button = findButton (id))
        button->setToggleState (value != 0.0f, juce::dontSendNotification);
}

//==============================================================================
void QLSlotTrack::readSoundRecord()
{
    // A layer without an owner is treated like one without a sound, and the record is cleared.
    auto* synth = holder->getOwner();
    auto sound = synth != nullptr ? synth->getSoundForIndex (-1) : QLSharedAttributes();
    // Shared with the sound, not copied: a note change re-reads it often, and it may hold artwork.
    if (sound != nullptr && sound->metadata != nullptr)
    {
        // The deleter frees nothing. Its captured `keep` holds on to the sound's metadata, so the
        // dictionary stays alive until the last copy of soundRecord is gone. Comparing the raw
        // pointers first avoids building a new holder when the sound has not changed.
        if (soundRecord.get() != sound->metadata.get())
            soundRecord = std::shared_ptr<QLCFDictionary> (sound->metadata.get(), [keep = sound->metadata] (QLCFDictionary*) {});
    }
    else
    {
        soundRecord.reset();
    }
}

void QLSlotTrack::setSoundRecord (std::shared_ptr<QLCFDictionary> record)
{
    // A null record is allowed and removes the name and artwork. The cached picture needs no reset
    // here, since getPicture compares the hash of whichever record is set.
    soundRecord = std::move (record);
    repaint();
}

void QLSlotTrack::valueChanged (juce::Value& value)
{
    // JUCE hands listeners a temporary copy of the Value, so the two can be told apart by their
    // source but not by address.
    if (value.refersToSameSourceAs (hasSoundValue))
    {
        // Everything about the previous sound is dropped before the new state is looked at, so an
        // emptied slot keeps no name, tooltip or artwork. Resetting pictureHash makes the next
        // paint decode again even if the new sound has the same hash.
        setTooltip ({});
        soundRecord.reset();
        pictureHash.reset();
        if ((int) hasSoundValue.getValue() == 1)
        {
            readSoundRecord();
            setTooltip (soundRecord != nullptr ? soundRecord->getString ("Filename") : juce::String());
        }
    }
    else if (value.refersToSameSourceAs (currentNoteValue))
    {
        auto* synth = holder->getOwner();
        // Re-read only while there is a sound to read; otherwise the record already shown stays.
        if (synth != nullptr && synth->getSoundForIndex (-1) != nullptr)
            readSoundRecord();
    }
    repaint();
}

void QLSlotTrack::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree&)
{
    // The listener also hears changes deeper in the tree, so the parent is checked. The menu
    // leaves out entry 0, so it takes a second entry before there is anything to offer.
    if (parent == historyTree && historyTree.getNumChildren() > 1)
        historyButton->setVisible (true);
}

void QLSlotTrack::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree&, int)
{
    if (parent == historyTree && historyTree.getNumChildren() <= 1)
        historyButton->setVisible (false);
}

void QLSlotTrack::showHistoryMenu()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&QLDefaultLookAndFeel::getInstance());
    menu.addSectionHeader ("LOAD HISTORY");
    // An item's id is its index in the history: with four entries the menu offers 1 to 3. Starting
    // at 1 also keeps clear of 0, the result of a dismissed menu.
    for (int i = 1; i < historyTree.getNumChildren(); ++i)
        menu.addItem (i, historyTree.getChild (i).getProperty ("name").toString());

    juce::WeakReference<QLSlotTrack> self (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (historyButton.get()), [self] (int result)
    {
        if (self == nullptr || result <= 0)
            return;
        // The page and the slot index are looked up when the choice is made, not when the menu
        // opens. A strip outside a main page loads nothing.
        if (auto* page = self->findParentComponentOfClass<QLFerriteMainPage>())
            page->getProcessor().loadFromHistory (self->holder->slotIndex, result);
    });
}

void QLSlotTrack::buttonClicked (juce::Button* button)
{
    QLFXBase::buttonClicked (button);
}

//==============================================================================
juce::Point<int> QLSlotTrack::pictureSizeFor (int width, int height)
{
    if (width <= 0 || height <= 0)
        return {};
    // Width is fitted first: 600 x 300 has ratio 0.5 and becomes 60 x 30. For 300 x 600 the height
    // would be 120, so height is fixed instead and the result is 30 x 60. A very flat picture such
    // as 6000 x 50 rounds down to height 0, which getPicture treats as unreadable.
    const auto ratio = (double) height / (double) width;
    const auto tall = (int) std::floor (60.0 * ratio);
    if (tall <= 60)
        return { 60, tall };
    return { (int) std::floor (60.0 / ratio), 60 };
}

juce::Image QLSlotTrack::getPicture()
{
    // Artwork without a hash is not shown, as there would be no key to cache it under and each
    // paint would have to decode it.
    if (soundRecord == nullptr || ! soundRecord->hasKey ("Picture") || ! soundRecord->hasKey ("hash"))
        return {};

    const auto hash = soundRecord->getString ("hash");
    // An empty pictureHash equals no string, not even an empty one, so the first call after a
    // reset goes on to decode.
    if (pictureHash == hash)
        return picture;

    // A picture that cannot be read is remembered as such, so paints never decode it again.
    picture = {};
    // Counts attempts, including those that yield no picture.
    ++pictureDecodes;
    if (auto data = soundRecord->getData ("Picture"))
    {
        auto decoded = decodeImage (data->getData(), data->getSize());
        const auto size = pictureSizeFor (decoded.getWidth(), decoded.getHeight());
        // Scaled once here and kept at display size, so paint just copies it. An undecodable
        // picture reports no size and leaves `picture` invalid.
        if (decoded.isValid() && size.x > 0 && size.y > 0)
            picture = resizeImage (decoded, size.x, size.y);
    }
    pictureHash = hash;
    return picture;
}

void QLSlotTrack::paint (juce::Graphics& g)
{
    // Heights of 4 or less would push the gradient stops below, at 3 / h, towards or past 1 and
    // divide by zero at height 0.
    if (getHeight() <= 4)
        return;

    const auto bounds = getLocalBounds().toFloat();
    const auto h = bounds.getHeight();

    juce::ColourGradient body (juce::Colour (0xff636966), 0.0f, bounds.getY(), juce::Colour (0xff212327), 0.0f, bounds.getBottom(), false);
    // These stops make a rim 3 pixels deep at top and bottom, orange when selected: at height 85
    // they lie at about 0.035 and 0.965.
    body.addColour (3.0 / h, juce::Colour (selected ? 0xffe48026 : 0xff404442));
    body.addColour (1.0 - 3.0 / h, juce::Colour (selected ? 0xffce7908 : 0xff3b3f44));
    g.setGradientFill (body);
    g.fillRoundedRectangle (bounds, 4.0f);

    juce::Path tab;
    // Rounds the top-left corner, to follow the strip's own, and the bottom-right one; the other
    // two stay square.
    tab.addRoundedRectangle (bounds.getX(), bounds.getY(), 42.0f, 18.0f, 4.0f, 4.0f, true, false, false, true);
    const bool loaded = (bool) holder->hasSoundValue.getValue();
    if (loaded)
    {
        juce::ColourGradient green (juce::Colour (0xffc5dda2), 0.0f, bounds.getY(), juce::Colour (0xff89b944), 0.0f, bounds.getY() + 18.0f, false);
        green.addColour (1.0 / 6.0, juce::Colour (0xff89b944));
        g.setGradientFill (green);
    }
    else
    {
        juce::ColourGradient grey (juce::Colour (0xff525252), 0.0f, bounds.getY(), juce::Colour (0xff525252), 0.0f, bounds.getY() + 20.0f, false);
        // The highlight sits 3 pixels down in both states: 0.15 of 20 here, and one sixth of 18
        // for the green tab.
        grey.addColour (0.15, juce::Colour (0xff878787));
        g.setGradientFill (grey);
    }
    g.fillPath (tab);
    g.setColour (juce::Colours::black);
    g.strokePath (tab, juce::PathStrokeType (0.5f));
    g.drawRoundedRectangle (bounds, 4.0f, 1.0f);

    g.setFont (volter);
    // slotIndex counts from 0 and the label from 1. The number takes just the left 22 pixels of
    // the 42-pixel tab, as the history button covers x 20 to 38.
    g.drawText (juce::String (holder->slotIndex + 1), juce::Rectangle<int> (0, 0, 22, 18), juce::Justification::centred, true);

    if (soundRecord != nullptr && getWidth() > 60)
    {
        g.setFont (oswaldRegular);
        g.setColour (juce::Colour (selected ? 0xff3f3636 : 0xffd3d3d3));
        g.drawText (soundRecord->getString ("Filename"), juce::Rectangle<int> (45, 0, getWidth() - 45, 22),
                    juce::Justification::centredLeft, true);

        const auto picture = getPicture();
        // Artwork 60 pixels wide ends 2 pixels short of the right edge; narrower artwork still
        // starts at the same x.
        if (picture.isValid())
            g.drawImageAt (picture, getWidth() - 62, 21);
    }
}

void QLSlotTrack::paintOverChildren (juce::Graphics& g)
{
    // Drawn after the children, so that the controls do not cover the outline.
    if (dropHighlight)
    {
        g.setColour (juce::Colour (0xffc4c1f6));
        g.drawRect (getLocalBounds(), 3);
    }
}

void QLSlotTrack::resized()
{
    soloButton->setBounds (0, 18, 18, 20);
    muteButton->setBounds (0, 38, 18, 20);
    historyButton->setBounds (20, 0, 18, 18);
    volumeSlider->setBounds (28, 20, 123, 15);
    meterLeft->setBounds (30, 38, 120, 10);
    meterRight->setBounds (30, 51, 120, 10);
    midiDesignator->setBounds (2, 64, 65, 16);
    releaseButton->setBounds (getWidth() - 78, getHeight() - 20, 75, 15);
    // Runs last, so that the row's positions for the controls it holds replace the fixed ones set
    // above.
    layoutBottomRow();
}

void QLSlotTrack::layoutBottomRow()
{
    if (bottomRow == nullptr)
        return;
    // With the side chain at its initial 40 pixels, the MIDI choice starts at x 2, the side chain
    // at 69 and the release button at 112. The row fills the strip's bottom 25 pixels, from y 60
    // at height 85.
    bottomRow->calculateLayout ((float) getWidth(), 25.0f);
    yogaApplyLayout (bottomRow, (int) bottomRow->getLayoutLeft(), getHeight() - 25 + (int) bottomRow->getLayoutTop(), false);
}

void QLSlotTrack::childBoundsChanged (juce::Component* child)
{
    if (child == sideChain.get() && bottomRow != nullptr)
    {
        // A measured node keeps its last size until marked dirty, so without this the release
        // button would not move when the side chain grows. Placing the side chain may call this
        // method again; that ends once its bounds stop changing.
        bottomRow->getChild (1)->markDirty();
        layoutBottomRow();
    }
}

void QLSlotTrack::mouseDown (const juce::MouseEvent& event)
{
    // Done before the right-button test, so a right click makes the slot current too. The list's
    // menu handler needs this, since it acts on the current slot and is not told which strip
    // asked.
    if (! selected)
        setSelected (true, true);

    if (! event.mods.isRightButtonDown())
        return;

    juce::PopupMenu menu;
    menu.setLookAndFeel (&QLDefaultLookAndFeel::getInstance());
    if (commandManager != nullptr)
    {
        menu.addCommandItem (commandManager, 16422);
        menu.addCommandItem (commandManager, 16423);
    }
    juce::WeakReference<QLSlotTrack> self (this);
    menu.showMenuAsync (juce::PopupMenu::Options(), [self] (int result)
    {
        if (self == nullptr || (result != 1 && result != 2))
            return;
        if (auto* holder = self->findParentComponentOfClass<QLSlotHolder>())
            holder->handleTrackMenuResult (result);
    });
}

//==============================================================================
QLSlotTrack::FileDrop QLSlotTrack::resolveFileDrop (const juce::StringArray& files)
{
    FileDrop drop;
    if (files.isEmpty())
        return drop;

    const juce::File first (files[0]);
    drop.file = first;

    // Three conditions make a channel drop: the first file has a channel token, it is not A1, and
    // the set's first channel file exists. A drop led by A1 is thus loaded as an ordinary file.
    const bool channelDrop = hasAChannelToken (first) && aChannelToken (first) != "A1" && firstAChannelSiblingExists (first);
    if (! channelDrop)
        return drop;

    if (files.size() > 1)
    {
        const auto base = splitBaseName (first);
        for (auto& path : files)
            if (splitBaseName (juce::File (path)) != base)
            {
                juce::Logger::writeToLog ("Unmatched Drag:" + files.joinIntoString (","));
                // channelDrop is still false and `file` still names the first file, so the caller
                // loads that one alone.
                return drop;
            }
    }

    for (auto& path : files)
    {
        const auto n = aChannelNumber (juce::File (path));
        jassert (n > 0);
        // Files with tokens A3 and A4 set bits 2 and 3; a repeated channel sets the same bit
        // again. A name without a number sets none, as bit -1 does not exist.
        if (n > 0)
            drop.channels.setBit (n - 1);
    }
    // The set is loaded through its first channel file, even though that file was not the one
    // leading the drop; the bits say which channels were dropped.
    drop.file = firstAChannelSibling (first);
    drop.channelDrop = true;
    return drop;
}

bool QLSlotTrack::isInterestedInFileDrag (const juce::StringArray& files)
{
    if (files.isEmpty())
        return false;

    const juce::File first (files[0]);
    // The first file decides for the whole drag; the others are not examined until the drop.
    QLAudioScanner scanner (first);
    if (! scanner.isValid() || QLAudioScanner::shouldSkipFile (first, false))
        return false;

    // The answer doubles as the start of the highlight, so a refused drag leaves the strips
    // unmarked.
    notifyDropHighlight (true);
    return true;
}

void QLSlotTrack::fileDragExit (const juce::StringArray&)
{
    setDropHighlight (false);
}

void QLSlotTrack::filesDropped (const juce::StringArray& files, int, int)
{
    auto* page = findParentComponentOfClass<QLFerriteMainPage>();
    if (page == nullptr)
        return;

    const auto drop = resolveFileDrop (files);
    // An empty drop leaves a default File, which the second test skips.
    if (drop.channelDrop)
        page->loadFileChannelsIntoSlot (drop.file, drop.channels, holder->slotIndex);
    else if (drop.file != juce::File())
        page->loadFileIntoSlot (drop.file, holder->slotIndex);

    notifyDropHighlight (false);
}

bool QLSlotTrack::isInterestedInDragSource (const SourceDetails& details)
{
    // A description that is not an object yields the empty default here and is refused like any
    // other type.
    if (details.description.getProperty ("type", {}).toString() != "samplertransfer")
        return false;
    notifyDropHighlight (true);
    return true;
}

void QLSlotTrack::itemDropped (const SourceDetails& details)
{
    auto* page = findParentComponentOfClass<QLFerriteMainPage>();
    if (page == nullptr)
        return;

    const auto path = details.description.getProperty ("filePath", {}).toString();
    // JUCE's File expects an absolute path and asserts on a relative one, so the text is tested
    // before a File is made from it. A path that fails either test loads nothing, but the
    // highlight is still cleared.
    if (juce::File::isAbsolutePath (path) && juce::File (path).exists())
        page->loadFileIntoSlot (juce::File (path), holder->slotIndex);
    notifyDropHighlight (false);
}
