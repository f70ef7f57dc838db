/*
 * Ties the interactive layers over a waveform together: play range, loop, markers, regions,
 * timeline and play head. Positions are fractions of the width, so a resize needs no change to the
 * stored values, just a new layout. Mouse, menus and setters write the juce::Value members;
 * valueChanged then moves the handles and repaints, while separate signals tell the owner about
 * the selection. samplerMode switches many of these paths: it swaps the shared region list for the
 * sound's own, hides the range handles and lets the whole sound count as the selection.
 */
#include "waveform/container/QLOverviewContainer.h"

#include "app/preferences/QLApplication.h"
#include "foundation/formats/QLJuceXml.h"
#include "foundation/values/QLCFDictionary.h"
#include "waveform/container/QLMarkerPrompt.h"
#include "waveform/container/QLPlaybackScrubControl.h"
#include "waveform/handles/QLLoopComponent.h"
#include "waveform/handles/QLMarkerComponent.h"
#include "waveform/markers/QLIdentAudioDisplay.h"
#include "waveform/markers/QLMarkerDisplay.h"
#include "waveform/overlay/QLOverviewOverlay.h"
#include "waveform/overview/QLOverviewComponent.h"
#include "waveform/overview/QLSamplerPositions.h"
#include "waveform/regions/FerriteRegionList.h"
#include "waveform/timeline/QLOverviewTimeline.h"

namespace
{
    constexpr int containerHandleTop = 20;

    // The points are stored as double and used as float. A Value that was never set reads as 0.
    float containerReadFraction (const juce::Value& v)
    {
        return (float) (double) v.getValue();
    }

    juce::ValueTree containerParseTree (const juce::String& xmlText)
    {
        // Text that does not parse gives an invalid tree, which the callers test with isValid
        // before touching existing regions.
        if (auto xml = parseJuceXml (xmlText))
            return juce::ValueTree::fromXml (*xml);
        return {};
    }

    /** A letter's outline in the plain typeface at height 10, fitted centred into 10 x 10. */
    juce::Path containerGlyph (juce::juce_wchar letter)
    {
        juce::Path glyph;
        juce::GlyphArrangement arrangement;
        arrangement.addLineOfText (juce::Font (10.0f), juce::String::charToString (letter), 0.0f, 0.0f);
        arrangement.createPath (glyph);
        // An empty outline has no bounds to scale from, so it is returned as it is.
        if (! glyph.isEmpty())
            glyph.applyTransform (glyph.getTransformToScaleToFit (0.0f, 0.0f, 10.0f, 10.0f, true));
        return glyph;
    }
}

// Without the marker strip, markerDisplay stays null for the container's whole life, which is why
// its uses are guarded. The children are created and placed before the listeners are attached, and
// the region list comes last because its widgets are added on top of this container.
QLOverviewContainer::QLOverviewContainer (const juce::ValueTree& settings, const juce::ValueTree& colours,
                                          bool withMarkerStrip)
    : application (QLApplication::getInstance()), viewSettings (settings)
{
    setName ("QLOverviewContainer");
    setInterceptsMouseClicks (true, true);

    if (withMarkerStrip)
    {
        markerDisplay = std::make_unique<QLMarkerDisplay>();
        addChildComponent (*markerDisplay);
        // Added hidden and then shown by the setting, so a missing property counts as visible; the
        // timeline and the ident display do the same.
        markerDisplay->setVisible ((bool) viewSettings.getProperty ("viewMarkers", true));
        // The strip takes its height with its first marker and gives it up with its last.
        markerDisplay->markersChanged.connect ([this] (const juce::ValueTree&) { resized(); });
    }

    timeline = std::make_unique<QLOverviewTimeline> (viewSettings, false);
    timeline->setComponentID ("timeline");
    addChildComponent (*timeline);
    timeline->setVisible ((bool) viewSettings.getProperty ("viewTimeline", true));

    identDisplay = std::make_unique<QLIdentAudioDisplay> (colours);
    addChildComponent (*identDisplay);
    identDisplay->setVisible ((bool) viewSettings.getProperty ("viewIdentMarkers", true));
    // Clicking an ident makes its span the play range, through the same path as a selection set by
    // the owner.
    identDisplay->identClicked.connect ([this] (float in, float out) { setSelection (in, out); });

    // The play head runs behind the timeline band and the marker strip.
    playHead = std::make_unique<QLPlaybackScrubControl>();
    addAndMakeVisible (*playHead);
    timeline->toFront (false);
    if (markerDisplay != nullptr)
        markerDisplay->toFront (false);

    inHandle = std::make_unique<QLMarkerComponent> (inPoint);
    outHandle = std::make_unique<QLMarkerComponent> (outPoint);
    addChildComponent (*inHandle);
    addChildComponent (*outHandle);
    inHandle->setSize (QLMarkerComponent::handleWidth, QLMarkerComponent::handleHeight);
    outHandle->setSize (QLMarkerComponent::handleWidth, QLMarkerComponent::handleHeight);
    placeMarkerHandles();

    inPoint.addListener (this);
    outPoint.addListener (this);
    // referTo binds the member to the stored preference itself, so a change made elsewhere in the
    // application reaches valueChanged and redraws the ramp.
    fadeOutSeconds.referTo (application->extraPrefs.getPropertyAsValue ("auditionFadeOut", nullptr));
    fadeOutSeconds.addListener (this);
    viewSettings.addListener (this);

    startGlyph = containerGlyph ('S');
    endGlyph = containerGlyph ('E');

    createRegionList (sharedRegions(), 1);
}

QLOverviewContainer::~QLOverviewContainer()
{
    // A pending update would otherwise run handleAsyncUpdate on a container that is going away.
    // The loop listeners are removed even when sampler mode was never entered; removing an absent
    // listener does nothing.
    cancelPendingUpdate();
    viewSettings.removeListener (this);
    inPoint.removeListener (this);
    outPoint.removeListener (this);
    loopStart.removeListener (this);
    loopEnd.removeListener (this);
    fadeOutSeconds.removeListener (this);
    regionList.reset();
}

void QLOverviewContainer::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // Changes in nested children of the settings are reported here too and are passed over.
    if (tree != viewSettings)
        return;

    if (property == juce::Identifier ("viewIdentMarkers"))
        setIdentMarkersVisible ((bool) tree.getProperty (property));
    else if (property == juce::Identifier ("viewMarkers"))
        setMarkersVisible ((bool) tree.getProperty (property));
}

//==============================================================================
juce::ValueTree QLOverviewContainer::sharedRegions()
{
    // The regions live in the application's temp tree, so containers outside sampler mode work on
    // one common list, which outlives them.
    return application->temp.getOrCreateChildWithName (FerriteRegionList::regionsType, nullptr);
}

juce::ValueTree QLOverviewContainer::getRegionsTree() const
{
    return regionList != nullptr ? regionList->getRegionsTree() : juce::ValueTree();
}

// Mode 1 goes with the shared tree and 0 with the regions that belong to a sampler sound. An
// invalid tree leaves the container without a region list, so users of regionList must allow for
// null.
void QLOverviewContainer::createRegionList (const juce::ValueTree& regions, int mode)
{
    // The old strip goes first: its widgets are children of this container.
    regionList.reset();
    if (! regions.isValid())
    {
        jassertfalse;
        juce::Logger::writeToLog ("QLOverviewContainer::createRegionList: no regions tree");
        return;
    }
    regionList = std::make_unique<FerriteRegionList> (regions, this, mode != 0);
}

// Replaces the sound and derives the length and regions from its metadata. May run off the message
// thread, in which case layout and repaint are skipped here. The selection and the play position
// are not touched; clearSound resets those itself.
void QLOverviewContainer::setSound (const playerAttributes& attributes)
{
    durationSeconds = 0.0f;
    sound = attributes;

    if (auto* metadata = sound.metadata.get())
    {
        const float rate = metadata->hasKey ("SampleRate") ? metadata->getFloat ("SampleRate") : 0.0f;
        // The length needs a positive rate and a frame count, with TransferredFrames preferred:
        // 441000 frames at 44100 give 10 seconds. Otherwise it stays 0, which switches the fade
        // ramp off in paintOverChildren.
        if (rate > 0.0f)
        {
            if (metadata->hasKey ("TransferredFrames"))
                durationSeconds = metadata->getFloat ("TransferredFrames") / rate;
            else if (metadata->hasKey ("TotalFrames"))
                durationSeconds = metadata->getFloat ("TotalFrames") / rate;
        }
    }

    const bool onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();

    if (markerDisplay != nullptr)
    {
        markerDisplay->setPlayerAttributes (sound);
        // The layout runs before the strip's bottom is announced, because the new sound's markers
        // may have given the strip its height or taken it away.
        if (onMessageThread)
            resized();
        markerStripBottomChanged (markerDisplay->getBottom());
    }

    if (timeline != nullptr)
        timeline->setRecord (sound.metadata);

    if (! samplerMode)
    {
        if (sound.metadata != nullptr && sound.metadata->hasKey ("_Regions"))
        {
            const auto parsed = containerParseTree (sound.metadata->getString ("_Regions"));
            auto shared = sharedRegions();
            if (parsed.isValid() && shared.isValid())
            {
                // Comparing trees asks whether they are the same node, not whether their contents
                // match. The list is rebuilt just when it shows another tree; otherwise the
                // regions are exchanged in place below.
                if (regionList == nullptr || regionList->getRegionsTree() != shared)
                    createRegionList (shared, 1);
                FerriteRegionList::replaceRegions (shared, parsed);
            }
        }
    }
    else if (sound.regions.isValid() && sound.regions.getNumChildren() > 0)
    {
        // A sampler sound without regions does not come here, so the list from before stays.
        createRegionList (sound.regions, 0);
    }

    if (onMessageThread)
        repaint();
}

void QLOverviewContainer::clearSound()
{
    setPlayPosition (0.0f);
    resetSelection();

    // Keeps a handle on the tree, because setSound overwrites the sound with an empty one. The
    // copy refers to the same data, so emptying it below empties it for other holders as well.
    auto samplerRegions = sound.regions;
    setSound (playerAttributes());

    if (identDisplay != nullptr)
        identDisplay->setIdentTree (juce::ValueTree());

    if (samplerMode)
    {
        if (samplerRegions.isValid())
        {
            samplerRegions.removeAllChildren (nullptr);
            createRegionList (samplerRegions, 0);
        }
        else
        {
            regionList.reset();
        }
    }
    else
    {
        // The shared tree is emptied, not replaced, so that other users of it stay connected to
        // the same node.
        auto shared = sharedRegions();
        FerriteRegionList::clearRegions (shared);
        createRegionList (shared, 1);
    }

    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
        repaint();
}

//==============================================================================
float QLOverviewContainer::getInPoint() const   { return containerReadFraction (inPoint); }
float QLOverviewContainer::getOutPoint() const  { return containerReadFraction (outPoint); }

// Both points at 0 mean no selection, so a range of 0 to 0.4 still counts by its out point. In
// sampler mode the reset range of 0 to 1 counts as a selection of the whole sound.
bool QLOverviewContainer::hasSelection() const
{
    return getInPoint() != 0.0f || getOutPoint() != 0.0f;
}

// Outside sampler mode an in point beyond the out point opens the range to the end: with 0.2 to
// 0.5 selected, setting 0.7 gives 0.7 to 1. With nothing selected, setting 0.3 gives 0.3 to 1 in
// the same way. Nothing is announced to the owner.
void QLOverviewContainer::setInPoint (float fraction)
{
    inPoint = (double) fraction;
    if (! samplerMode && fraction > getOutPoint())
        outPoint = 1.0;
    repaint();
}

// The mirror of setInPoint: with 0.6 to 0.9 selected, an out point of 0.4 gives 0 to 0.4.
void QLOverviewContainer::setOutPoint (float fraction)
{
    outPoint = (double) fraction;
    if (! samplerMode && fraction < getInPoint())
        inPoint = 0.0;
    repaint();
}

// The signal carries the values passed in and true for a picked range; the updates from dragging
// and from handleAsyncUpdate send false.
void QLOverviewContainer::setSelection (float in, float out)
{
    setInPoint (in);
    setOutPoint (out);
    selectionUpdated (in, out, true);
}

// Writes the Values directly, since the setters would move the opposite point. Emits nothing, so a
// caller whose listeners must know has to signal it, as mouseDown does.
void QLOverviewContainer::resetSelection()
{
    inPoint = 0.0;
    outPoint = samplerMode ? 1.0 : 0.0;
    loopStart = 0.0;
    loopEnd = 0.0;
}

void QLOverviewContainer::announceSelection (bool emit, bool picked)
{
    if (emit)
        selectionUpdated (getInPoint(), getOutPoint(), picked);
}

void QLOverviewContainer::announceSelectionChanged()
{
    selectionChanged (getInPoint(), getOutPoint());
}

// The owner hears of the release first and of the changed selection next, both at once;
// selectionUpdated follows later from the message loop.
void QLOverviewContainer::playRangeHandleReleased (float position, const juce::MouseEvent& e)
{
    handleReleased (position, e);
    triggerAsyncUpdate();
    announceSelectionChanged();
}

// Several triggers before the message loop gets here give a single signal, and the points are read
// now, so it carries the latest range and not the one at the time of the trigger.
void QLOverviewContainer::handleAsyncUpdate()
{
    selectionUpdated (getInPoint(), getOutPoint(), false);
}

// Without a marker strip the handler is dropped silently.
void QLOverviewContainer::connectMarkerListener (const boost::function<void (juce::ValueTree)>& handler)
{
    if (markerDisplay != nullptr)
        markerDisplay->markersChanged.connect (handler);
}

//==============================================================================
void QLOverviewContainer::setPlayPosition (float fraction)
{
    // The fraction is kept so that resized can place the line again at the new width: 0.25 is x
    // 200 at a width of 800 and x 400 at 1600.
    playPosition = fraction;
    if (playHead != nullptr)
        playHead->setBounds ((int) ((float) getWidth() * fraction), 0, QLPlaybackScrubControl::lineWidth, getHeight());
}

void QLOverviewContainer::hidePlayHead()
{
    if (playHead != nullptr)
        playHead->setVisible (false);
}

void QLOverviewContainer::setTimelineVisible (bool shouldShow)
{
    if (timeline == nullptr)
        return;

    timeline->setVisible (shouldShow);
    // The marker strip and the overlays start below the timeline, so they must move before
    // listeners hear of the change.
    resized();
    timelineShown (shouldShow);
}

bool QLOverviewContainer::isTimelineVisible() const
{
    return timeline != nullptr && timeline->isVisible();
}

// A hidden timeline counts as 0, so callers can use this directly as the top of whatever lies
// below it.
int QLOverviewContainer::getTimelineHeight() const
{
    return isTimelineVisible() ? timelineHeight : 0;
}

void QLOverviewContainer::setMarkersVisible (bool shouldShow)
{
    if (markerDisplay == nullptr)
        return;
    markerDisplay->setVisible (shouldShow);
    resized();
}

void QLOverviewContainer::setIdentMarkersVisible (bool shouldShow)
{
    if (identDisplay != nullptr)
        identDisplay->setVisible (shouldShow);
}

void QLOverviewContainer::addOverlay (juce::Component* panel)
{
    // A panel added twice would appear twice in the list. It joins hidden and waits for
    // showOverlay.
    if (panel == nullptr || overlays.contains (panel))
        return;
    addChildComponent (panel);
    overlays.add (panel);
}

// Keeps at most one panel visible. A null or unregistered panel hides the others and shows
// nothing. While a panel is visible, presses, moves, drags and releases on the waveform are
// ignored.
void QLOverviewContainer::showOverlay (juce::Component* panel)
{
    for (auto* other : overlays)
        if (other != panel)
            other->setVisible (false);

    if (panel != nullptr && overlays.contains (panel))
    {
        panel->setBounds (getLocalBounds().withTrimmedTop (getTimelineHeight()));
        panel->toFront (false);
        panel->setVisible (true);
    }
    repaint();
}

void QLOverviewContainer::hideOverlays()
{
    for (auto* panel : overlays)
        panel->setVisible (false);
    repaint();
}

bool QLOverviewContainer::anOverlayIsShowing() const
{
    for (auto* panel : overlays)
        if (panel->isVisible())
            return true;
    return false;
}

// Clamped on the left and not on the right: at a width of 800, x -20 gives 0 and x 900 gives
// 1.125.
float QLOverviewContainer::getMouseFraction() const
{
    if (getWidth() <= 0)
        return 0.0f;
    return (float) juce::jmax (0, getMouseXYRelative().x) / (float) getWidth();
}

// Looks at the nearest enclosing viewport and accepts it by its component name, so a container in
// some other viewport behaves as if it were not scrolled.
juce::Viewport* QLOverviewContainer::findOverlay() const
{
    auto* viewport = findParentComponentOfClass<juce::Viewport>();
    return (viewport != nullptr && viewport->getName() == "overviewoverlay") ? viewport : nullptr;
}

int QLOverviewContainer::getMouseXInView() const
{
    auto* overlay = findOverlay();
    if (overlay == nullptr)
        return 0;
    // The container is the viewport's scrolled content, so its own x includes the scroll: x 1500
    // with the view at 1200 is 300 in view.
    return juce::jmax (0, getMouseXYRelative().x - overlay->getViewPositionX());
}

void QLOverviewContainer::setSelectionColour (juce::Colour colour)
{
    selectionColour = colour;
    repaint();
}

//==============================================================================
void QLOverviewContainer::addRegionFromSelection()
{
    const float in = getInPoint(), out = getOutPoint();
    // The strict comparison also turns away the empty selection, where both points are 0.
    if (regionList != nullptr && out > in)
        regionList->addRegion (in, out);
}

void QLOverviewContainer::addIdentRegionsInSelection()
{
    if (regionList == nullptr || identDisplay == nullptr)
        return;

    // An out point of 0 stands for the end, so with no selection the whole sound is covered.
    const float selIn = juce::jmax (0.0f, getInPoint());
    const float selOut = getOutPoint() == 0.0f ? 1.0f : getOutPoint();

    // Collected first: adding a region must not disturb the walk over the spans.
    juce::Array<juce::Range<float>> spans;
    for (const auto& span : identDisplay->getIdentTree())
    {
        const float start = (float) (double) span.getProperty ("inpoint", 0.0);
        const float end = (float) (double) span.getProperty ("outpoint", 1.0);
        // A span has to lie wholly inside: with 0.2 to 0.6 selected, 0.25 to 0.5 is taken and 0.5
        // to 0.7 is left out, not trimmed.
        if (selIn <= start && end <= selOut)
            spans.add ({ start, end });
    }
    for (const auto& span : spans)
        regionList->addRegion (span.getStart(), span.getEnd());
}

// Replaces the regions with the file's own wav regions that lie inside the selection. The result
// is a notice for the user, or empty when there is none to give. An empty result therefore does
// not prove a conversion: it also comes back when there is no region list or no readable marker
// list.
juce::String QLOverviewContainer::convertWavRegions()
{
    if (regionList == nullptr || sound.metadata == nullptr || ! sound.metadata->hasKey ("_MarkerList"))
        return {};

    const auto marks = containerParseTree (sound.metadata->getString ("_MarkerList"));
    if (! marks.isValid())
        return {};

    const float selIn = juce::jmax (0.0f, getInPoint());
    const float selOut = getOutPoint() == 0.0f ? 1.0f : getOutPoint();
    const juce::String notRegions ("This function converts wav regions, not markers");

    // The marks that convert are collected before anything is removed, so that a list of
    // plain markers (or of regions outside the selection) leaves the user's regions alone
    // instead of replacing them with nothing, which the region embedder would then store.
    juce::Array<juce::Range<float>> converted;
    bool skipped = false;
    for (const auto& mark : marks)
    {
        // A mark lacking either end is a plain marker. It is left out and remembered, so that the
        // notice can still be given.
        if (! mark.hasProperty ("inpoint") || ! mark.hasProperty ("outpoint"))
        {
            skipped = true;
            continue;
        }
        const float start = (float) (double) mark.getProperty ("inpoint");
        const float end = (float) (double) mark.getProperty ("outpoint");
        if (selIn <= start && end <= selOut)
            converted.add ({ start, end });
    }

    if (converted.isEmpty())
        return notRegions;

    regionList->getRegionsTree().removeAllChildren (nullptr);
    for (const auto& r : converted)
        regionList->addRegion (r.getStart(), r.getEnd());

    // A mixed list converts what it can and still returns the notice: two regions and one marker
    // give two new regions plus the text.
    return skipped ? notRegions : juce::String();
}

void QLOverviewContainer::layoutRegions()
{
    if (regionList != nullptr)
        regionList->layoutRegions();
}

//==============================================================================
juce::String QLOverviewContainer::markerRefusal() const
{
    // The http test comes before the extension test, so a remote .wav is refused as well.
    const auto& path = sound.sourcePath;
    if (path.startsWithIgnoreCase ("http"))
        return "Markers can't work with http files";

    if (path.endsWithIgnoreCase (".wav") || path.endsWithIgnoreCase (".flac"))
    {
        // Either the file object or the path may lead to the file. The path is checked for being
        // absolute first, because juce::File expects a full path.
        const bool found = sound.sourceFile.existsAsFile()
                           || (juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile());
        return found ? juce::String() : juce::String ("File not found");
    }

    return "Markers are only supported with .wav or .flac files";
}

juce::PopupMenu QLOverviewContainer::buildMarkerMenu() const
{
    juce::PopupMenu menu;
    const auto refusal = markerRefusal();
    if (refusal.isNotEmpty())
    {
        // The refusal shares id 1 with "Create Marker Here", so the id alone does not tell them
        // apart; showMarkerMenu checks the refusal for itself.
        menu.addItem (1, refusal);
        return menu;
    }

    menu.addItem (1, "Create Marker Here");
    menu.addItem (2, "Create Marker At In Point");
    return menu;
}

void QLOverviewContainer::showMarkerMenu (float position)
{
    // The refusal's one item answers nothing.
    const bool refused = markerRefusal().isNotEmpty();
    // The menu answers later, when this container may be gone; the safe pointer then reads as
    // null. Item 0 means that the menu was dismissed.
    juce::Component::SafePointer<QLOverviewContainer> self (this);
    buildMarkerMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                                     [self, position, refused] (int item)
                                     {
                                         if (self != nullptr && item != 0 && ! refused)
                                             self->createMarker (item, position);
                                     });
}

void QLOverviewContainer::createMarker (int item, float position)
{
    if (item != 1 && item != 2)
        return;

    // The position is settled before the prompt opens, so a change of the in point while the user
    // types does not move the marker. An empty name means cancelled and adds nothing.
    const float at = item == 1 ? position : getInPoint();
    const auto name = promptMarkerName();
    if (name.isEmpty() || markerDisplay == nullptr)
        return;

    markerDisplay->addMarker (name, at);
    resized();
}

juce::String QLOverviewContainer::promptMarkerName()
{
    return runMarkerPrompt ("Create WAV Marker", {}, false);
}

juce::String QLOverviewContainer::promptMarkerRename (const juce::String& currentName)
{
    return runMarkerPrompt ("Rename WAV Marker", currentName, true);
}

juce::Rectangle<int> QLOverviewContainer::markerPromptBounds() const
{
    // The plain case is at most 500 by 100, centred, and shrinks with a smaller container.
    auto bounds = getLocalBounds().withSizeKeepingCentre (juce::jmin (500, getWidth()), juce::jmin (100, getHeight()));
    if (auto* overlay = findOverlay())
    {
        const int visibleX = overlay->getViewPositionX(), visibleW = overlay->getViewWidth();
        // Zoomed content can be much wider than the view, so the prompt is centred on the visible
        // part: a view 800 wide scrolled to 1200 puts it at 1350. The width is a fixed 500 here.
        bounds = bounds.withX (visibleX + (visibleW - 500) / 2).withWidth (500);
    }
    return bounds;
}

juce::String QLOverviewContainer::runMarkerPrompt (const juce::String& title, const juce::String& currentName, bool rename)
{
    // A safe pointer, since the focused component may be deleted while the modal loop runs.
    juce::Component::SafePointer<juce::Component> focused (juce::Component::getCurrentlyFocusedComponent());

    // Form and window live on the stack while the modal loop runs inside this call. The window
    // takes the form without owning it, so it must not delete it, and the window, declared second,
    // is destroyed first.
    QLMarkerPrompt form;
    juce::DocumentWindow window (title, juce::Colour (0xffd3d3d3), 0, false);
    window.setTitleBarHeight (22);
    window.setContentNonOwned (&form, false);
    window.setBounds (markerPromptBounds());
    addAndMakeVisible (window);
    window.toFront (isShowing());

    if (rename)
    {
        form.setMarkerName (currentName);
        form.selectName();
    }
    // JUCE expects a component to be on screen before it is given the keyboard focus.
    if (form.isShowing())
        form.getEditor().grabKeyboardFocus();

    const auto name = form.runForName();

    // The window leaves the container and lets go of the form while both still exist.
    removeChildComponent (&window);
    window.clearContentComponent();

    // The focus goes back where it was, unless it is there already or that component is gone.
    if (focused != nullptr && ! focused->hasKeyboardFocus (true)
        && (juce::Component::getCurrentlyModalComponent() == nullptr))
        focused->grabKeyboardFocus();

    return name;
}

//==============================================================================
void QLOverviewContainer::enterSamplerMode (const juce::Value& loopStartSource, const juce::Value& loopEndSource)
{
    // Set first, because the layout and placement calls below depend on it. Nothing in this class
    // switches it off again.
    samplerMode = true;
    inHandle->setVisible (false);
    outHandle->setVisible (false);
    if (timeline != nullptr)
        timeline->setBufferedToImage (true);

    if (samplerPositions == nullptr)
    {
        samplerPositions = std::make_unique<QLSamplerPositions>();
        addAndMakeVisible (*samplerPositions);
        samplerPositions->toFront (false);
        resized();
    }

    // The loop Values are bound on the first call; later calls return here and keep that binding,
    // even when given other sources.
    if (loopStartHandle != nullptr)
        return;

    // From here on the members share the caller's sources, so writing loopStart or loopEnd changes
    // the caller's values too. Binding comes before the handles are built and placed, so they
    // start from the real loop.
    loopStart.referTo (loopStartSource);
    loopEnd.referTo (loopEndSource);
    loopStartHandle = std::make_unique<QLLoopComponent> (loopStart);
    loopEndHandle = std::make_unique<QLLoopComponent> (loopEnd);
    loopStartHandle->setSize (QLLoopComponent::handleWidth, QLLoopComponent::handleHeight);
    loopEndHandle->setSize (QLLoopComponent::handleWidth, QLLoopComponent::handleHeight);
    addAndMakeVisible (*loopStartHandle);
    addAndMakeVisible (*loopEndHandle);
    loopStart.addListener (this);
    loopEnd.addListener (this);
    placeLoopHandles();
}

void QLOverviewContainer::setSamplerPositions (const juce::ValueTree& positions)
{
    if (! samplerMode || samplerPositions == nullptr)
    {
        jassertfalse;
        juce::Logger::writeToLog ("QLOverviewContainer::setSamplerPositions outside sampler mode");
        return;
    }
    samplerPositions->setPositions (positions);
}

void QLOverviewContainer::setLoopType (int type)
{
    loopType = type;
    repaint();
}

//==============================================================================
void QLOverviewContainer::valueChanged (juce::Value& value)
{
    // JUCE passes listeners a Value of its own that shares the source, so the points are told
    // apart by source and not by address.
    if (value.refersToSameSourceAs (fadeOutSeconds))
    {
        repaint();
        return;
    }

    if (loopStartHandle != nullptr && (value.refersToSameSourceAs (loopStart) || value.refersToSameSourceAs (loopEnd)))
    {
        // The loop keeps its start before its end: the point that crosses stops on the other.
        const double start = loopStart.getValue(), end = loopEnd.getValue();
        // With the loop at 0.2 to 0.6, a start moved to 0.8 is set back to 0.6. That write causes
        // one more notification, which finds the points in order and stops there.
        if (value.refersToSameSourceAs (loopStart) && start > end)
            loopStart = end;
        else if (value.refersToSameSourceAs (loopEnd) && end < start)
            loopEnd = start;
        placeLoopHandles();
    }
    else
    {
        if (getInPoint() < 0.0f)
        {
            jassertfalse;
            juce::Logger::writeToLog ("QLOverviewContainer: an in point before the start");
        }
        placeMarkerHandles();
        // The scrolling view keeps its own display of the range, which has to be told about the
        // new points and the timeline height.
        if (auto* overlay = dynamic_cast<QLOverviewOverlay*> (findOverlay()))
            overlay->setSelection (getInPoint(), getOutPoint(), getTimelineHeight());
        if (timeline != nullptr)
            timeline->recalculate();
    }

    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
        repaint();
}

void QLOverviewContainer::placeMarkerHandles()
{
    if (inHandle == nullptr || outHandle == nullptr)
        return;

    // Sampler mode shows its range with the flags from paintSamplerFlag, so the handles stay
    // hidden there.
    const bool shown = ! samplerMode && hasSelection();
    inHandle->setVisible (shown);
    outHandle->setVisible (shown);

    // Under the overlay's drag button (which sits at the top of the view) the handles move
    // down to the middle.
    auto* overlay = dynamic_cast<QLOverviewOverlay*> (findOverlay());
    const bool centred = overlay != nullptr && overlay->isDragButtonVisible();
    const int y = centred ? (getHeight() - QLMarkerComponent::handleHeight) / 2 : containerHandleTop;
    const float w = (float) getWidth();
    const int half = QLMarkerComponent::handleWidth / 2;
    // The two offsets mirror each other when the handle width is odd. With a width of 9, half is
    // 4: an in point at x 200 puts the left edge at 196, while an out point at x 600 puts it at
    // 595.
    inHandle->setTopLeftPosition (juce::roundToInt (w * getInPoint()) - half, y);
    outHandle->setTopLeftPosition (juce::roundToInt (w * getOutPoint()) + half - QLMarkerComponent::handleWidth, y);
}

void QLOverviewContainer::placeLoopHandles()
{
    if (loopStartHandle == nullptr || loopEndHandle == nullptr)
        return;

    const float w = (float) getWidth();
    const int half = QLLoopComponent::handleWidth / 2;
    // Loop handles sit on the bottom edge, away from the range handles.
    const int y = getHeight() - QLLoopComponent::handleHeight;
    loopStartHandle->setTopLeftPosition (juce::roundToInt (w * containerReadFraction (loopStart)) - half, y);
    loopEndHandle->setTopLeftPosition (juce::roundToInt (w * containerReadFraction (loopEnd)) - half, y);
}

//==============================================================================
bool QLOverviewContainer::isInterestedInFileDrag (const juce::StringArray& files)
{
    // Several files at once, or a file dragged onto a sampler, are declined, so the hint does not
    // appear for them.
    return ! samplerMode && files.size() == 1;
}

void QLOverviewContainer::fileDragEnter (const juce::StringArray&, int, int)
{
    showDropHint = true;
    repaint();
}

void QLOverviewContainer::fileDragExit (const juce::StringArray&)
{
    showDropHint = false;
    repaint();
}

void QLOverviewContainer::filesDropped (const juce::StringArray& files, int, int)
{
    // The hint goes before the checks, so that it does not stay on screen when one of the early
    // returns is taken.
    showDropHint = false;
    repaint();

    jassert (metadataForFile);   // the owner sets it before files can arrive
    if (! metadataForFile || files.size() != 1)
        return;

    const juce::File file (files[0]);
    auto record = metadataForFile (file);
    // No record means that the file cannot be taken, and the current sound stays.
    if (record == nullptr)
        return;

    playerAttributes dropped;
    dropped.sourcePath = files[0];
    dropped.sourceFile = file;
    dropped.sourceType = 6;
    dropped.metadata = record;
    // The drop is handed on as a request; the container's own sound does not change until setSound
    // is called.
    loadRequested (dropped);
}

//==============================================================================
void QLOverviewContainer::resized()
{
    // Whatever is placed by a fraction has to be worked out again for the new width, starting with
    // the play head.
    setPlayPosition (playPosition);
    placeMarkerHandles();
    placeLoopHandles();

    if (identDisplay != nullptr)
        identDisplay->setBounds (getLocalBounds());
    if (samplerPositions != nullptr)
        samplerPositions->setBounds (getLocalBounds());

    if (timeline != nullptr)
        timeline->setBounds (0, 0, getWidth(), getTimelineHeight());

    if (markerDisplay != nullptr)
    {
        // A strip that is switched on but has nothing to show keeps its visible flag and gets
        // height 0, so it can grow again when its first marker arrives.
        const bool shown = markerDisplay->isVisible() && markerDisplay->shouldShow();
        markerDisplay->setBounds (0, getTimelineHeight(), getWidth(), shown ? markerStripHeight : 0);
    }

    for (auto* panel : overlays)
        panel->setBounds (getLocalBounds().withTrimmedTop (getTimelineHeight()));

    layoutRegions();
}

// Draws above the child components, from back to front: loop, selection, flags, then fade ramp.
// The drop hint replaces all of these while it is up.
void QLOverviewContainer::paintOverChildren (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();

    if (showDropHint)
    {
        g.setColour (juce::Colours::black.withAlpha (0.7f));
        g.fillRoundedRectangle (getLocalBounds().toFloat(), 10.0f);
        g.setColour (juce::Colour (0xff90ee90));
        g.drawText ("Drop a single file into this waveform area to load it into the player section, or drop files "
                    "and folders above to scan them into the database.",
                    getLocalBounds(), juce::Justification::centred, true);
        return;
    }

    // While a menu blocks this container, none of the layers below is drawn.
    if (auto* modal = juce::Component::getCurrentlyModalComponent())
        if (modal->getName() == "menu" && isCurrentlyBlockedByAnotherModalComponent())
            return;

    if (samplerMode && (int) loopType.getValue() != 0)
    {
        const float ls = containerReadFraction (loopStart), le = containerReadFraction (loopEnd);
        if (ls != 0.0f || le != 0.0f)
        {
            g.setColour (juce::Colour (0x330043ff));
            // At a width of 1000, a loop from 0.2 to 0.5 starts at 200 and is 300 wide. When the
            // end lies before the start the width comes out as 0 and not negative. The selection
            // rectangles below are built in the same way.
            g.fillRect (juce::Rectangle<float> (w * juce::jmin (ls, le), 0.0f, w * (le - juce::jmin (ls, le)), h));
        }
    }

    const float in = getInPoint(), out = getOutPoint();
    const float left = w * juce::jmin (in, out);
    auto selectionArea = getLocalBounds().toFloat();

    if (hasSelection())
    {
        if (samplerMode)
        {
            const float top = (float) getTimelineHeight();
            selectionArea = { left, top, w * out - left, h - top };
            g.setColour (juce::Colours::white.withAlpha (0.2f));
            g.fillRect (selectionArea);
            paintSamplerFlag (g, w * in, true);
            paintSamplerFlag (g, w * out, false);
        }
        else
        {
            selectionArea = { left, 0.0f, w * out - left, h };
            g.setColour (selectionColour.withMultipliedAlpha (0.5f));
            g.fillRect (selectionArea);
        }
    }
    // This rectangle also clips the fade ramps. An out point of 0 stands for the end of the sound,
    // so the ramp may then use the whole area.
    if (! hasSelection() || out == 0.0f)
        selectionArea = getLocalBounds().toFloat();

    // The audition fade-out, a ramp ending where playback ends: the out point (the sound's end
    // without one), or in sampler mode the end of each region.
    if (sound.metadata == nullptr || durationSeconds <= 0.0f || (double) fadeOutSeconds.getValue() <= 0.0)
        return;

    if (! samplerMode)
    {
        paintFadeRamp (g, out == 0.0f ? w : w * out, selectionArea);
    }
    else if (sound.regions.isValid() && sound.regions.getNumChildren() > 0)
    {
        for (const auto& region : sound.regions)
        {
            // Regions with a numeric end get a ramp; an end held as text is passed over.
            const auto end = region.getProperty ("out", 0.0);
            if (end.isDouble() || end.isInt() || end.isInt64())
                paintFadeRamp (g, w * (float) (double) end, selectionArea);
        }
    }
    else
    {
        paintFadeRamp (g, w * out, selectionArea);
    }
}

void QLOverviewContainer::paintSamplerFlag (juce::Graphics& g, float x, bool atStart)
{
    // A red line below the timeline with a rounded tab at mid-height pointing into the
    // selection, lettered "S" or "E".
    const float top = (float) getTimelineHeight(), h = (float) getHeight();
    const float mid = (float) (getHeight() / 2);
    // The sign mirrors the tab: the start flag covers x to x + 10 and the end flag x - 10 to x, so
    // both point inwards.
    const float dir = atStart ? 1.0f : -1.0f;
    const juce::Colour red (0xffff0000);

    juce::Path tab;
    tab.startNewSubPath (x, mid - 5.0f);
    tab.lineTo (x + dir * 8.0f, mid - 5.0f);
    tab.quadraticTo (x + dir * 10.0f, mid - 5.0f, x + dir * 10.0f, mid - 2.0f);
    tab.lineTo (x + dir * 10.0f, mid + 2.0f);
    tab.quadraticTo (x + dir * 10.0f, mid + 5.0f, x + dir * 8.0f, mid + 5.0f);
    tab.lineTo (x, mid + 5.0f);
    tab.closeSubPath();

    g.setColour (red);
    g.fillRect (juce::Rectangle<float> (x, top, 1.0f, h - top));
    g.fillPath (tab);
    g.strokePath (tab, juce::PathStrokeType (1.0f));

    // A copy, because applyTransform changes the path itself and the stored outline is needed for
    // the next paint. The outline fits a 10 by 10 square, the size of the tab.
    auto glyph = atStart ? startGlyph : endGlyph;
    glyph.applyTransform (juce::AffineTransform::translation (atStart ? x : x - 10.0f, mid - 5.0f));
    g.setColour (juce::Colour (0xffd3d1d1));
    g.fillPath (glyph);
    g.strokePath (glyph, juce::PathStrokeType (1.0f));
}

void QLOverviewContainer::paintFadeRamp (juce::Graphics& g, float endX, juce::Rectangle<float> clip)
{
    // The duration must be above 0, which paintOverChildren checks before calling. A 2 second fade
    // in a 10 second sound at a width of 1000 is 200 wide, so a ramp ending at 600 starts at 400.
    const float rampWidth = (float) (double) fadeOutSeconds.getValue() / durationSeconds * (float) getWidth();
    const float top = (float) getTimelineHeight();
    const auto colour = selectionColour.brighter (0.2f);

    // The narrower clip has to be undone on return, since several ramps may be drawn in one paint.
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (clip.getSmallestIntegerContainer());

    juce::Path ramp;
    // The filled part lies above the falling line, from full level at the ramp's start to silence
    // at the bottom of endX.
    ramp.addTriangle (endX - rampWidth, top, endX, (float) getHeight(), endX, top);
    g.setColour (colour.withMultipliedAlpha (0.5f));
    g.fillPath (ramp);
    g.setColour (colour);
    g.drawLine (endX - rampWidth, top, endX, (float) getHeight(), 2.0f);
}

//==============================================================================
void QLOverviewContainer::mouseMove (const juce::MouseEvent& e)
{
    if (anOverlayIsShowing() || ! isEnabled() || getWidth() <= 0)
        return;

    const float p = (float) e.x / (float) getWidth();
    const float in = getInPoint(), out = getOutPoint();
    auto cursor = juce::MouseCursor::NormalCursor;

    if (e.mods.isShiftDown())
    {
        // With Shift down the cursor announces what a press would do: outside the selection it
        // moves the nearer end out to the pointer.
        if (p <= in)
            cursor = juce::MouseCursor::LeftEdgeResizeCursor;
        else if (p >= out)
            cursor = juce::MouseCursor::RightEdgeResizeCursor;
    }
    else
    {
        // The outer quarters of the selection grab its ends.
        const float quarter = (out - in) * 0.25f;
        // For 0.2 to 0.6 the quarter is 0.1, so the left cursor shows from 0.2 up to 0.3, the
        // right one from 0.5 to 0.6, and the normal one in between.
        if (in <= p && p < in + quarter)
            cursor = juce::MouseCursor::LeftEdgeResizeCursor;
        else if (out - quarter < p && p <= out)
            cursor = juce::MouseCursor::RightEdgeResizeCursor;
    }
    setMouseCursor (cursor);
}

juce::PopupMenu QLOverviewContainer::buildSamplerMenu()
{
    juce::PopupMenu menu;
    // The ids are the cases of performSamplerMenuItem, so the two have to change together.
    menu.addItem (1, "Set Start Point Here");
    menu.addItem (2, "Set End Point Here");
    menu.addSeparator();
    menu.addItem (3, "Set Loop Start Point Here");
    menu.addItem (4, "Set Loop End Point Here");
    menu.addSeparator();
    menu.addItem (5, "Set Loop Start to Start Point");
    menu.addItem (6, "Set Loop End to End Point");
    return menu;
}

void QLOverviewContainer::showSamplerMenu (float position)
{
    // The click position travels with the callback, since the pointer will have moved by the time
    // an item is chosen. The safe pointer covers the container being deleted while the menu is
    // open.
    juce::Component::SafePointer<QLOverviewContainer> self (this);
    buildSamplerMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                                      [self, position] (int item)
                                      {
                                          if (self != nullptr)
                                              self->performSamplerMenuItem (item, position);
                                      });
}

void QLOverviewContainer::performSamplerMenuItem (int item, float m)
{
    // A point set beyond its partner first pushes the partner 10 pixels past the click, so the
    // span never turns inside out.
    const float nudge = getWidth() > 0 ? 10.0f / (float) getWidth() : 0.0f;
    switch (item)
    {
        case 1:
            // At a width of 500 the nudge is 0.02: with the end at 0.5, a start set at 0.7 first
            // moves the end to 0.72.
            if (m > getOutPoint())
                outPoint = (double) (m + nudge);
            inPoint = (double) m;
            // Play range changes are announced through the async update; the loop cases just write
            // their Values, and valueChanged does the rest.
            triggerAsyncUpdate();
            break;
        case 2:
            if (m < getInPoint())
                inPoint = (double) (m - nudge);
            outPoint = (double) m;
            triggerAsyncUpdate();
            break;
        case 3:
            if (m > containerReadFraction (loopEnd))
                loopEnd = (double) (m + nudge);
            loopStart = (double) m;
            break;
        case 4:
            if (m < containerReadFraction (loopStart))
                loopStart = (double) (m - nudge);
            loopEnd = (double) m;
            break;
        case 5:
            // Copies the number, so the loop does not follow the start point later. If the start
            // lies beyond the loop's end, valueChanged sets the loop's start back to that end.
            loopStart = inPoint.getValue();
            break;
        case 6:
            loopEnd = outPoint.getValue();
            break;
        default:
            break;
    }
}

//==============================================================================
void QLOverviewContainer::mouseDown (const juce::MouseEvent& e)
{
    if (anOverlayIsShowing() || ! isEnabled() || getWidth() <= 0)
        return;

    mousePressed();

    draggingSelection = false;
    // These flags carry the gesture from the press to mouseDrag and mouseUp, so leftovers from the
    // last one are cleared before the early returns below.
    grabbedIn = grabbedOut = menuShown = false;

    const float p = (float) e.x / (float) getWidth();
    const float in = getInPoint(), out = getOutPoint();

    if (e.mods.isPopupMenu())
    {
        if (samplerMode)
        {
            showSamplerMenu (p);   // then on like a left press
        }
        else if (markerDisplay != nullptr)
        {
            // Makes mouseUp ignore the release, which would otherwise count as a click on the
            // waveform.
            menuShown = true;
            showMarkerMenu (p);
            return;
        }
    }

    if (e.mods.isShiftDown())
    {
        if (p <= in)
        {
            // Marked as a drag at once, so a Shift press without movement is still announced on
            // release. With 0.4 to 0.6 selected, a press at 0.2 gives 0.2 to 0.6.
            draggingSelection = grabbedIn = true;
            inPoint = (double) p;
            return;
        }
        // With no selection both points are 0, so a Shift press at 0.3 lands here and selects 0 to
        // 0.3.
        if (p >= out)
        {
            draggingSelection = grabbedOut = true;
            outPoint = (double) p;
            return;
        }
    }

    // A press takes hold of the end in whose half it falls, a wider reach than the quarters that
    // change the cursor: in 0.2 to 0.6, a press at 0.35 takes the in point and one at 0.45 the out
    // point. No value changes until the mouse is dragged.
    if (p >= in && p < in + (out - in) * 0.5f)
        grabbedIn = true;
    else if (p <= out && p > out - (out - in) * 0.5f)
        grabbedOut = true;
    else if (! samplerMode && hasSelection())
    {
        // A plain press outside the selection drops it and tells listeners at once. With no drag
        // flag set, the release then counts as a position click. Sampler mode keeps its range.
        resetSelection();
        selectionUpdated (0.0f, 0.0f, false);
        selectionChanged (0.0f, 0.0f);
        selectionCleared();
    }
}

void QLOverviewContainer::mouseDrag (const juce::MouseEvent& e)
{
    // With extendWithShift off, dragging changes nothing, and the popup button never drags a
    // selection.
    if (anOverlayIsShowing() || ! isEnabled() || getWidth() <= 0 || ! e.mouseWasDraggedSinceMouseDown()
        || e.mods.isPopupMenu() || ! extendWithShift)
        return;

    draggingSelection = true;
    const float p = (float) e.x / (float) getWidth();
    // The pointer can leave the component during a drag, so in points are held at 0 or above and
    // out points at 1 or below: a pointer at 1.2 gives an out point of 1.
    const float lo = juce::jmax (0.0f, p), hi = juce::jmin (1.0f, p);

    if (grabbedIn)
    {
        // With 0.3 to 0.5 selected and the in point held, a pointer at 0.55 gives 0.3 to 0.55, and
        // further movement drives the out point. The ends thus stay in order throughout the drag.
        if (p < getOutPoint())
            inPoint = (double) lo;
        else
        {
            // The pointer crossed the out point: the grab passes to it.
            outPoint = (double) hi;
            grabbedIn = false;
            grabbedOut = true;
        }
    }
    else if (grabbedOut)
    {
        if (p > getInPoint())
            outPoint = (double) hi;
        else
        {
            inPoint = (double) lo;
            grabbedOut = false;
            grabbedIn = true;
        }
    }
    else
    {
        // Nothing was grabbed, so a new range runs between the press and the pointer in either
        // direction: pressed at 0.5 and dragged to 0.3, it is 0.3 to 0.5.
        const float d = e.mouseDownPosition.x / (float) getWidth();
        if (p > d)
        {
            inPoint = (double) juce::jmax (0.0f, d);
            outPoint = (double) hi;
        }
        else
        {
            outPoint = (double) d;
            inPoint = (double) lo;
        }
    }

    triggerAsyncUpdate();
}

void QLOverviewContainer::mouseUp (const juce::MouseEvent& e)
{
    if (anOverlayIsShowing() || ! isEnabled() || getWidth() <= 0 || menuShown)
        return;

    if (draggingSelection)
    {
        // The final range is sent directly, so the update still pending from the last drag step is
        // dropped; it would repeat the same signal. selectionChanged marks the end of the gesture,
        // while selectionUpdated also comes during it.
        cancelPendingUpdate();
        selectionUpdated (getInPoint(), getOutPoint(), false);
        selectionChanged (getInPoint(), getOutPoint());
    }
    else
    {
        // A press and release without a drag is reported as a click, with the fraction across and
        // the height in pixels.
        positionClicked ((float) e.x / (float) getWidth(), e.y);
    }
    draggingSelection = false;
}

void QLOverviewContainer::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (e.mods.isCommandDown() && wheel.deltaY != 0.0f)
    {
        // The overview is looked up by component ID among the children; without one the gesture is
        // used up and does nothing.
        if (auto* overview = dynamic_cast<QLOverviewComponent*> (findChildWithID ("overviewComponent")))
            overview->setVerticalZoom (overview->getVerticalZoom() + wheel.deltaY);
        return;
    }

    if (e.x < 0 || e.getScreenX() == 0 || getWidth() <= 0)
        return;

    if (wheel.deltaY != 0.0f)
    {
        // The zoom needs both the place in the sound and the place in the view: x 1500 with the
        // view at 1200 gives 300. Without a scrolling view the second stays 0.
        int xInView = 0;
        if (auto* overlay = findOverlay())
        {
            xInView = e.x - overlay->getViewPositionX();
            if (xInView < 0)
                return;
        }
        wheelScrolled ((float) e.x / (float) getWidth(), wheel.deltaY, (float) xInView);
    }
    else if (wheel.deltaX != 0.0f && ! (bool) viewSettings.getProperty ("samplerMode", false))
    {
        // The base class passes the event on to the parent, so an enclosing viewport can scroll
        // sideways. The stored setting decides here, not the samplerMode member.
        juce::Component::mouseWheelMove (e, wheel);
    }
}
