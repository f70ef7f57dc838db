#include "waveform/container/QLOverviewContainer.h"

#include "app/services/QLApplication.h"
#include "foundation/values/QLCFDictionary.h"
#include "waveform/container/QLPlaybackScrubControl.h"
#include "waveform/handles/QLLoopComponent.h"
#include "waveform/handles/QLMarkerComponent.h"
#include "waveform/overview/QLOverviewComponent.h"
#include "waveform/regions/FerriteRegionList.h"
#include "waveform/timeline/QLOverviewTimeline.h"

namespace
{
    constexpr int containerTimelineBand = 20;
    constexpr int containerHandleTop = 20;

    float containerReadFraction (const juce::Value& v)
    {
        return (float) (double) v.getValue();
    }

    juce::ValueTree containerParseTree (const juce::String& xmlText)
    {
        if (auto xml = juce::parseXML (xmlText))
            return juce::ValueTree::fromXml (*xml);
        return {};
    }
}

QLOverviewContainer::QLOverviewContainer (const juce::ValueTree& overviewPrefs, const juce::ValueTree& colours)
    : application (QLApplication::getInstance()), viewSettings (overviewPrefs), colourTree (colours)
{
    setName ("QLOverviewContainer");
    setInterceptsMouseClicks (true, true);

    timeline = std::make_unique<QLOverviewTimeline> (viewSettings, false);
    timeline->setComponentID ("timeline");
    addChildComponent (*timeline);
    timeline->setVisible ((bool) viewSettings.getProperty ("viewTimeline", true));

    // The play head runs behind the timeline band.
    playHead = std::make_unique<QLPlaybackScrubControl>();
    addAndMakeVisible (*playHead);
    timeline->toFront (false);

    inHandle = std::make_unique<QLMarkerComponent> (inPoint);
    outHandle = std::make_unique<QLMarkerComponent> (outPoint);
    addChildComponent (*inHandle);
    addChildComponent (*outHandle);
    inHandle->setSize (QLMarkerComponent::handleWidth, QLMarkerComponent::handleHeight);
    outHandle->setSize (QLMarkerComponent::handleWidth, QLMarkerComponent::handleHeight);
    placeMarkerHandles();

    inPoint.addListener (this);
    outPoint.addListener (this);

    rebuildRegionList (sharedRegions(), true);
}

QLOverviewContainer::~QLOverviewContainer()
{
    cancelPendingUpdate();
    inPoint.removeListener (this);
    outPoint.removeListener (this);
    loopStart.removeListener (this);
    loopEnd.removeListener (this);
    regionList.reset();
}

//==============================================================================
juce::ValueTree QLOverviewContainer::sharedRegions()
{
    return application->temp.getOrCreateChildWithName (FerriteRegionList::regionsType, nullptr);
}

juce::ValueTree QLOverviewContainer::getRegionsTree() const
{
    return regionList != nullptr ? regionList->getRegionsTree() : juce::ValueTree();
}

void QLOverviewContainer::rebuildRegionList (const juce::ValueTree& regions, bool editable)
{
    // The old list goes first: its widgets are children of this container.
    regionList.reset();
    jassert (regions.isValid());
    if (regions.isValid())
        regionList = std::make_unique<FerriteRegionList> (regions, this, editable);
}

void QLOverviewContainer::setIdentTree (const juce::ValueTree& spans)
{
    identTree = spans;
}

void QLOverviewContainer::setPlayerAttributes (const playerAttributes& attributes)
{
    sound = attributes;
    durationSeconds = 0.0f;
    identTree = attributes.ident;

    if (auto* metadata = sound.metadata.get())
    {
        const float rate = metadata->hasKey ("SampleRate") ? metadata->getFloat ("SampleRate") : 0.0f;
        if (rate > 0.0f)
        {
            if (metadata->hasKey ("TransferredFrames"))
                durationSeconds = metadata->getFloat ("TransferredFrames") / rate;
            else if (metadata->hasKey ("TotalFrames"))
                durationSeconds = metadata->getFloat ("TotalFrames") / rate;
        }
    }

    if (timeline != nullptr)
        timeline->setRecord (sound.metadata);

    if (! samplerMode)
    {
        if (sound.metadata != nullptr && sound.metadata->hasKey ("_Regions"))
        {
            const auto parsed = containerParseTree (sound.metadata->getString ("_Regions"));
            if (parsed.isValid())
            {
                auto shared = sharedRegions();
                if (regionList == nullptr || regionList->getRegionsTree() != shared)
                    rebuildRegionList (shared, true);
                FerriteRegionList::replaceRegions (shared, parsed);
            }
        }
    }
    else if (sound.regions.isValid() && sound.regions.getNumChildren() > 0)
    {
        rebuildRegionList (sound.regions, false);
    }

    repaint();
}

void QLOverviewContainer::reset()
{
    setPlayPosition (0.0f);
    resetSelection();

    auto samplerRegions = sound.regions;
    sound = {};
    durationSeconds = 0.0f;
    identTree = {};
    if (timeline != nullptr)
        timeline->setRecord (nullptr);

    if (! samplerMode)
    {
        auto shared = sharedRegions();
        FerriteRegionList::clearRegions (shared);
        rebuildRegionList (shared, true);
    }
    else if (samplerRegions.isValid())
    {
        samplerRegions.removeAllChildren (nullptr);
        rebuildRegionList (samplerRegions, false);
    }
    else
    {
        regionList.reset();
    }

    repaint();
}

//==============================================================================
float QLOverviewContainer::getSelectionStart() const  { return containerReadFraction (inPoint); }
float QLOverviewContainer::getSelectionEnd() const    { return containerReadFraction (outPoint); }

bool QLOverviewContainer::hasSelection() const
{
    return getSelectionStart() != 0.0f || getSelectionEnd() != 0.0f;
}

void QLOverviewContainer::setInPoint (float fraction)
{
    inPoint = (double) fraction;
    if (! samplerMode && fraction > getSelectionEnd())
        outPoint = 1.0;
    repaint();
}

void QLOverviewContainer::setOutPoint (float fraction)
{
    outPoint = (double) fraction;
    if (! samplerMode && fraction < getSelectionStart())
        inPoint = 0.0;
    repaint();
}

void QLOverviewContainer::setSelection (float in, float out)
{
    setInPoint (in);
    setOutPoint (out);
    selectionChanged (getSelectionStart(), getSelectionEnd(), true);
}

void QLOverviewContainer::selectSpan (float start, float end)
{
    setSelection (start, end);
}

void QLOverviewContainer::resetSelection()
{
    inPoint = 0.0;
    outPoint = samplerMode ? 1.0 : 0.0;
    loopStart = 0.0;
    loopEnd = 0.0;
}

void QLOverviewContainer::announceSelection (bool notify, bool flag)
{
    if (notify)
        selectionChanged (getSelectionStart(), getSelectionEnd(), flag);
}

void QLOverviewContainer::announcePlayRange()
{
    playRangeAnnounced (getSelectionStart(), getSelectionEnd());
}

void QLOverviewContainer::playRangeHandleReleased (float position, const juce::MouseEvent& e)
{
    handleReleased (position, e);
    triggerAsyncUpdate();
    announcePlayRange();
}

void QLOverviewContainer::handleAsyncUpdate()
{
    selectionChanged (getSelectionStart(), getSelectionEnd(), false);
}

boost::signals2::connection QLOverviewContainer::connectMarkersChanged (const boost::function<void (juce::ValueTree)>& handler)
{
    return markersChanged.connect (handler);
}

//==============================================================================
void QLOverviewContainer::setPlayPosition (float fraction)
{
    playPosition = fraction;
    if (playHead != nullptr)
        playHead->setBounds ((int) ((float) getWidth() * fraction), 0, QLPlaybackScrubControl::lineWidth, getHeight());
}

void QLOverviewContainer::showTimeline (bool shouldShow)
{
    if (timeline == nullptr)
        return;

    timeline->setVisible (shouldShow);
    resized();
    timelineShown (shouldShow);
}

bool QLOverviewContainer::isTimelineShown() const
{
    return timeline != nullptr && timeline->isVisible();
}

int QLOverviewContainer::timelineHeight() const
{
    return isTimelineShown() ? containerTimelineBand : 0;
}

float QLOverviewContainer::mouseFraction() const
{
    if (getWidth() <= 0)
        return 0.0f;
    return (float) juce::jmax (0, getMouseXYRelative().x) / (float) getWidth();
}

juce::Viewport* QLOverviewContainer::findOverlay() const
{
    auto* viewport = findParentComponentOfClass<juce::Viewport>();
    return (viewport != nullptr && viewport->getName() == "overviewoverlay") ? viewport : nullptr;
}

int QLOverviewContainer::mousePixelInView() const
{
    auto* overlay = findOverlay();
    if (overlay == nullptr)
        return 0;
    return juce::jmax (0, getMouseXYRelative().x - overlay->getViewPositionX());
}

void QLOverviewContainer::setHandlesCentredVertically (bool shouldCentre)
{
    handlesCentred = shouldCentre;
    placeMarkerHandles();
}

void QLOverviewContainer::setSelectionColour (juce::Colour colour)
{
    selectionColour = colour;
    repaint();
}

//==============================================================================
void QLOverviewContainer::addRegionFromSelection()
{
    const float in = getSelectionStart(), out = getSelectionEnd();
    if (regionList != nullptr && out > in)
        regionList->addRegion (in, out);
}

void QLOverviewContainer::regionsFromSilences()
{
    if (regionList == nullptr || ! identTree.isValid())
        return;

    const float selIn = juce::jmax (0.0f, getSelectionStart());
    const float selOut = getSelectionEnd() == 0.0f ? 1.0f : getSelectionEnd();

    // Collected first: adding a region must not disturb the walk over the spans.
    juce::Array<juce::Range<float>> spans;
    for (const auto& span : identTree)
    {
        const float start = (float) (double) span.getProperty ("inpoint", 0.0);
        const float end = (float) (double) span.getProperty ("outpoint", 1.0);
        if (selIn <= start && end <= selOut)
            spans.add ({ start, end });
    }
    for (const auto& s : spans)
        regionList->addRegion (s.getStart(), s.getEnd());
}

juce::String QLOverviewContainer::convertWavRegions()
{
    if (regionList == nullptr || sound.metadata == nullptr || ! sound.metadata->hasKey ("_MarkerList"))
        return {};

    const auto marks = containerParseTree (sound.metadata->getString ("_MarkerList"));
    if (! marks.isValid())
        return {};

    const float selIn = juce::jmax (0.0f, getSelectionStart());
    const float selOut = getSelectionEnd() == 0.0f ? 1.0f : getSelectionEnd();
    const juce::String notRegions ("This function converts wav regions, not markers");

    // The marks that convert are collected before anything is removed, so that a list of
    // plain markers (or of regions outside the selection) leaves the user's regions alone
    // instead of replacing them with nothing, which the region embedder would then store.
    juce::Array<juce::Range<float>> converted;
    bool skipped = false;
    for (const auto& mark : marks)
    {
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

    return skipped ? notRegions : juce::String();
}

void QLOverviewContainer::layoutRegions()
{
    if (regionList != nullptr)
        regionList->layoutRegions();
}

//==============================================================================
void QLOverviewContainer::enterSamplerMode (const juce::Value& loopStartSource, const juce::Value& loopEndSource)
{
    samplerMode = true;
    inHandle->setVisible (false);
    outHandle->setVisible (false);

    if (loopStartHandle != nullptr)
        return;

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

//==============================================================================
void QLOverviewContainer::valueChanged (juce::Value& value)
{
    if (loopStartHandle != nullptr && (value.refersToSameSourceAs (loopStart) || value.refersToSameSourceAs (loopEnd)))
    {
        // The loop keeps its start before its end: the point that crosses stops on the other.
        const double start = loopStart.getValue(), end = loopEnd.getValue();
        if (value.refersToSameSourceAs (loopStart) && start > end)
            loopStart = end;
        else if (value.refersToSameSourceAs (loopEnd) && end < start)
            loopEnd = start;
        placeLoopHandles();
    }
    else
    {
        placeMarkerHandles();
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

    const bool shown = ! samplerMode && hasSelection();
    inHandle->setVisible (shown);
    outHandle->setVisible (shown);

    const int y = handlesCentred ? (getHeight() - QLMarkerComponent::handleHeight) / 2 : containerHandleTop;
    const float w = (float) getWidth();
    const int half = QLMarkerComponent::handleWidth / 2;
    inHandle->setTopLeftPosition (juce::roundToInt (w * getSelectionStart()) - half, y);
    outHandle->setTopLeftPosition (juce::roundToInt (w * getSelectionEnd()) + half - QLMarkerComponent::handleWidth, y);
}

void QLOverviewContainer::placeLoopHandles()
{
    if (loopStartHandle == nullptr || loopEndHandle == nullptr)
        return;

    const float w = (float) getWidth();
    const int half = QLLoopComponent::handleWidth / 2;
    const int y = getHeight() - QLLoopComponent::handleHeight;
    loopStartHandle->setTopLeftPosition (juce::roundToInt (w * containerReadFraction (loopStart)) - half, y);
    loopEndHandle->setTopLeftPosition (juce::roundToInt (w * containerReadFraction (loopEnd)) - half, y);
}

//==============================================================================
void QLOverviewContainer::resized()
{
    setPlayPosition (playPosition);
    placeMarkerHandles();
    placeLoopHandles();

    if (timeline != nullptr)
        timeline->setBounds (0, 0, getWidth(), timelineHeight());

    layoutRegions();
}

void QLOverviewContainer::paintOverChildren (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();

    if (samplerMode)
    {
        const float ls = containerReadFraction (loopStart), le = containerReadFraction (loopEnd);
        if (ls != 0.0f || le != 0.0f)
        {
            g.setColour (juce::Colour (0x330043ff));
            g.fillRect (juce::Rectangle<float> (w * juce::jmin (ls, le), 0.0f, w * (le - juce::jmin (ls, le)), h));
        }
    }

    if (! hasSelection())
        return;

    const float in = getSelectionStart(), out = getSelectionEnd();
    const float left = w * juce::jmin (in, out);
    if (samplerMode)
    {
        const float top = (float) timelineHeight();
        g.setColour (juce::Colours::white.withAlpha (0.2f));
        g.fillRect (juce::Rectangle<float> (left, top, w * out - left, h - top));
    }
    else
    {
        g.setColour (selectionColour.withMultipliedAlpha (0.5f));
        g.fillRect (juce::Rectangle<float> (left, 0.0f, w * out - left, h));
    }
}

//==============================================================================
void QLOverviewContainer::mouseDown (const juce::MouseEvent& e)
{
    // Handlers of mousePressed hear one press only.
    mousePressed();
    mousePressed.disconnect_all_slots();

    if (! isEnabled() || getWidth() <= 0)
        return;

    draggingSelection = false;
    grabbedIn = grabbedOut = false;

    const float p = (float) e.x / (float) getWidth();
    const float in = getSelectionStart(), out = getSelectionEnd();

    if (e.mods.isShiftDown())
    {
        if (p <= in)
        {
            draggingSelection = grabbedIn = true;
            inPoint = (double) p;
            return;
        }
        if (p >= out)
        {
            draggingSelection = grabbedOut = true;
            outPoint = (double) p;
            return;
        }
    }

    if (p >= in && p < in + (out - in) * 0.5f)
        grabbedIn = true;
    else if (p <= out && p > out - (out - in) * 0.5f)
        grabbedOut = true;
    else if (! samplerMode && hasSelection())
    {
        resetSelection();
        selectionChanged (0.0f, 0.0f, false);
    }
}

void QLOverviewContainer::mouseDrag (const juce::MouseEvent& e)
{
    if (! isEnabled() || getWidth() <= 0 || ! e.mouseWasDraggedSinceMouseDown() || e.mods.isPopupMenu())
        return;

    draggingSelection = true;
    const float p = (float) e.x / (float) getWidth();
    const float lo = juce::jmax (0.0f, p), hi = juce::jmin (1.0f, p);

    if (grabbedIn)
    {
        if (p < getSelectionEnd())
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
        if (p > getSelectionStart())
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
    if (! isEnabled() || getWidth() <= 0)
        return;

    if (draggingSelection)
    {
        cancelPendingUpdate();
        selectionChanged (getSelectionStart(), getSelectionEnd(), false);
    }
    else
    {
        positionClicked ((float) e.x / (float) getWidth(), e.y);
    }
    draggingSelection = false;
}

void QLOverviewContainer::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (e.mods.isCommandDown() && wheel.deltaY != 0.0f)
    {
        if (auto* overview = dynamic_cast<QLOverviewComponent*> (findChildWithID ("overviewComponent")))
            overview->setVerticalZoom (overview->getVerticalZoom() + wheel.deltaY);
        return;
    }

    if (e.x < 0 || e.getScreenX() == 0 || getWidth() <= 0)
        return;

    if (wheel.deltaY != 0.0f)
    {
        int xInView = 0;
        if (auto* overlay = findOverlay())
        {
            xInView = e.x - overlay->getViewPositionX();
            if (xInView < 0)
                return;
        }
        wheelMoved ((float) e.x / (float) getWidth(), wheel.deltaY, xInView);
    }
    else if (wheel.deltaX != 0.0f && ! (bool) viewSettings.getProperty ("samplerMode", false))
    {
        juce::Component::mouseWheelMove (e, wheel);
    }
}
