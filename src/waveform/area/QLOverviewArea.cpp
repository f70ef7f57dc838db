/*
 * Shows one sound's overview as a wide container scrolled inside an overlay, beside optional
 * artwork and above an optional tool strip. The central state is visibleFraction, the share of the
 * sound that fits the view: setZoom changes it, resized turns it into a container width, and the
 * scroll methods turn positions from 0 to 1 into pixels of that width. createChildren has to run
 * before handlers are connected or sounds are shown; until then most methods find null children
 * and do nothing. A sound arrives through clearChannels, setFileRecord and setChannelOverview,
 * while preference and colour changes arrive through valueTreePropertyChanged.
 */
#include "waveform/area/QLOverviewArea.h"
#include "waveform/area/QLAdditionalOverviewStrip.h"

#include "audition/controls/QLAutoFadeComponent.h"
#include "foundation/values/QLCFDate.h"
#include "foundation/values/QLCFDictionary.h"
#include "scanning/gateway/QLAudioScanner.h"
#include "waveform/area/QLAnimatorHelper.h"
#include "waveform/container/QLOverviewContainer.h"
#include "waveform/overlay/QLOverviewOverlay.h"
#include "waveform/overview/QLOverviewComponent.h"
#include "widgets/components/toolbars/QLMiniTools.h"
#include "widgets/components/QLArtworkView.h"

#include <boost/make_shared.hpp>

#include <cmath>

namespace
{
    constexpr int areaArtworkWidth = 128;
    constexpr int areaStripHeight = 30;
    // The same two ids are set on the overlay and on the overview component, so both look their
    // colours up under one number.
    constexpr int areaWaveformColourId = 0x2000030;
    constexpr int areaBackgroundColourId = 0x2000031;

    // Without channel 0's block nothing bounds the zoom from below; this keeps the container's
    // width finite when "Zoom In" is pressed with no sound.
    constexpr float areaMinimumZoom = 0.0001f;

    /** The fraction a zoom-in gesture started from, for the zoom-back gesture: one slot for
        the process, 1 until the first zoom-in. */
    float& areaGestureReturnFraction()
    {
        static float fraction = 1.0f;
        return fraction;
    }

    /** The empty value that getDecodeMSValue hands out while there is no second strip. */
    juce::Value& areaEmptyDecodeMSValue()
    {
        static juce::Value value;
        return value;
    }

    /** The record's "ModificationDate" as a UTC time: the current time without a readable date,
        the start of 1970 from the year 3001 on (QLCFDate::toTime gives time 0 there). */
    juce::Time areaCataloguedModificationTime (const QLCFDictionary& record)
    {
        // The date may be stored as a date object or as text. The object is tried first; an
        // invalid one falls through to parsing the string form.
        if (record.getValueType ("ModificationDate") == QLCFDictionary::typeDate)
        {
            const QLCFDate date ((CFDateRef) record.getValue ("ModificationDate"));
            if (date.isValid())
                return date.toTime (false);
        }

        const auto date = QLCFDate::parse (record.getString ("ModificationDate"));
        if (! date.isValid())
            return juce::Time::getCurrentTime();

        return date.toTime (false);
    }

    /** The keys a sound's record takes from its file, which may have changed since the record
        was catalogued: markers and the processing and sampler states. */
    const char* const areaFileOwnedKeys[] = {
        "_MarkerList", "_vstPropData", "_vstProps", "_ferriteProps", "_ferriteMidi",
        "_vstv4Signature", "_vstSignature", "_ferriteSignature", "_FerritePreset"
    };
}

// An invalid settings tree is replaced by an empty "ovPrefs" tree, so there is a valid tree to
// listen to and reads fall back to the defaults given at each call.
QLOverviewArea::QLOverviewArea (const juce::ValueTree& prefs, const juce::ValueTree& host, const juce::ValueTree& colours)
    : overviewPrefs (prefs.isValid() ? prefs : juce::ValueTree ("ovPrefs")), hostTree (host), colourTree (colours)
{
    setName ("ov_area");
    setMouseClickGrabsKeyboardFocus (false);
    // The area itself lets clicks through, while its children still receive them.
    setInterceptsMouseClicks (false, true);
    overviewPrefs.addListener (this);
}

QLOverviewArea::~QLOverviewArea()
{
    // The animator first: a zoom that ran on would call back into a half-destroyed area.
    animator = nullptr;

    overviewPrefs.removeListener (this);
    // The listener is added in createChildren, not in the constructor; removing one that was never
    // added does no harm, so an area without children can be destroyed too.
    if (colourTree.isValid())
        colourTree.removeListener (this);
    if (overlay != nullptr)
        overlay->removeChangeListener (this);

    for (auto& block : channelOverviews)
        block = nullptr;

    // The overlay views the container without owning it, so the link is cut before the container
    // is deleted below.
    if (overlay != nullptr)
        overlay->setViewedComponent (nullptr, false);

    // The overview component is a child of the container and goes before it; the overlay, which
    // had the container as its content, goes last.
    overviewComponent = nullptr;
    miniTools = nullptr;
    additionalOverview = nullptr;
    container = nullptr;
    artworkView = nullptr;
    overlay = nullptr;
}

//==============================================================================
void QLOverviewArea::createChildren (bool withAdditionalOverview)
{
    // The order matters: clearChannels, the show methods and the colour pass at the end act on
    // children that exist, and skip null ones without a word, so each child is made before the
    // step that configures it.
    overlay = std::make_unique<QLOverviewOverlay> (overviewPrefs, hostTree);
    overlay->setWantsKeyboardFocus (false);
    addAndMakeVisible (*overlay);
    overlay->addChangeListener (this);

    artworkView = std::make_unique<QLArtworkView>();
    addChildComponent (*artworkView);
    artworkView->clicked.connect ([this] (juce::String request) { artworkSearchRequested (request); });

    container = std::make_unique<QLOverviewContainer> (overviewPrefs, colourTree);
    container->setSize (200, 20);

    overviewComponent = std::make_unique<QLOverviewComponent>();
    overviewComponent->setComponentID ("overviewComponent");
    overviewComponent->setOpaque (false);
    container->addAndMakeVisible (*overviewComponent);
    overviewComponent->toBack();
    // The false leaves ownership with the area's unique_ptr; with true the overlay would delete
    // the container as well.
    overlay->setViewedComponent (container.get(), false);

    clearChannels();

    animator = std::make_unique<QLAnimatorHelper> (*this);

    container->zoomInGesture.connect ([this] (float position, const juce::MouseEvent& event, juce::Value& done)
    {
        if (animator == nullptr)
            return;

        // Stays 1, the whole sound, when there is no overview data to measure.
        float target = 1.0f;
        if (overlay != nullptr && overviewComponent != nullptr)
        {
            const auto bytes = overviewComponent->getOverviewLength();
            // Aims at showing 300 overview bytes, or fewer in a narrow view so that each byte gets
            // at least two pixels. With an 800 pixel overlay and 100000 bytes the target is
            // min(300, 400) / 100000 = 0.003; at 400 pixels it is 200 / 100000 = 0.002.
            if (bytes > 0)
                target = juce::jmin (300.0f, (float) overlay->getWidth() * 0.5f) / (float) bytes;
            // The fraction on screen now, taken from the widths: an 800 pixel view of a 1600 pixel
            // component stores 0.5. It has to be stored before the animation starts to change the
            // width.
            if (overviewComponent->getWidth() > 0)
                areaGestureReturnFraction() = (float) overlay->getWidth() / (float) overviewComponent->getWidth();
        }

        animator->gestureZoom ([target] { return target; }, position, event, done, overlay.get());
    });
    // Returns to the stored fraction, anchored at the new event's position. This gesture brings no
    // completion value of its own, so the area's zoomDone takes the flag.
    container->zoomBackGesture.connect ([this] (float position, const juce::MouseEvent& event)
    {
        if (animator != nullptr)
            animator->gestureZoom ([] { return areaGestureReturnFraction(); }, position, event, zoomDone, overlay.get());
    });

    // The factory is asked once, here: one installed later gives this area no strip.
    if (withAdditionalOverview && QLAdditionalOverviewStrip::factory())
    {
        additionalOverview = QLAdditionalOverviewStrip::factory() (overviewPrefs, colourTree);
        if (additionalOverview != nullptr)
        {
            addAndMakeVisible (*additionalOverview);
            additionalOverview->setSelectionStart (container->getInPointValue());
            additionalOverview->setSelectionEnd (container->getOutPointValue());

            // The region buttons run the main window's callables from the host tree; one it
            // does not offer leaves its button without effect.
            const auto hostCall = [this] (const char* name)
            {
                // The name is captured as a bare pointer, which holds because the callers below
                // pass string literals. The property is looked up at each press, so a callable the
                // host sets or replaces later is picked up.
                return [this, name]
                {
                    const auto function = hostTree.getProperty (name);
                    if (function.isMethod())
                        function.getNativeFunction() (juce::var::NativeFunctionArgs (juce::var(), nullptr, 0));
                };
            };
            additionalOverview->setZoomHandler ([this] { zoomToSelection(); });
            additionalOverview->setSkipPreviousHandler (hostCall ("skipPrevious"));
            additionalOverview->setSkipNextHandler (hostCall ("skipNext"));
            additionalOverview->setCaptureHandler (hostCall ("captureRegion"));
        }
    }

    // A missing preference counts as true here. The tree's listener reports later changes only, so
    // the stored state has to be applied by hand.
    showTrackLabels ((bool) overviewPrefs.getProperty ("viewTrackLabels", true));
    showArtwork ((bool) overviewPrefs.getProperty ("viewArtwork", true));
    showExtraControls ((bool) overviewPrefs.getProperty ("viewExtraControls", true));

    if (colourTree.isValid())
    {
        colourTree.addListener (this);
        // Sends the colours already in the tree through the change handler, since a listener hears
        // nothing about values set before it was added.
        for (const char* name : { "mainWinBGColor", "controlTextColor", "waveColor", "waveSelectionColor", "waveBGColor" })
            valueTreePropertyChanged (colourTree, juce::Identifier (name));
    }
}

void QLOverviewArea::createMiniTools()
{
    // The tools menu's fade sliders are the audition controls', which the widgets cannot reach.
    QLMiniTools::setFadeControlFactory ([] (const juce::String& label, juce::Value value) -> std::unique_ptr<juce::Component>
    {
        auto fade = std::make_unique<QLAutoFadeComponent> (label);
        fade->setMaximum (5.0);
        // Ties the slider to the caller's value, so moving it writes straight to the setting and
        // outside changes move the slider.
        fade->getValueObject().referTo (value);
        return fade;
    });
    miniTools = std::make_unique<QLMiniTools>();
    addAndMakeVisible (*miniTools);
    // With the tools present, resized now reserves the strip's height under the overlay.
    resized();
}

// The returned reference belongs to the strip or, without one, to a value shared by the whole
// process. A caller that keeps it across the strip's creation or destruction would hold the wrong
// value or a dangling one.
juce::Value& QLOverviewArea::getDecodeMSValue()
{
    if (additionalOverview != nullptr)
        return additionalOverview->getDecodeMSValue();
    return areaEmptyDecodeMSValue();
}

//==============================================================================
void QLOverviewArea::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // The mini tools and the additional overview share one row, so either of them is enough to
    // reserve it.
    const int strip = (miniTools != nullptr || additionalOverview != nullptr) ? areaStripHeight : 0;

    if (overlay != nullptr)
    {
        overlay->setBounds (getLocalBounds());

        if (artworkView != nullptr && artworkView->isVisible())
        {
            // With artwork, a 1000 by 200 area with a strip gives the overlay 872 by 170 pixels,
            // starting at x 128.
            overlay->setBounds (areaArtworkWidth, 0, w - areaArtworkWidth, h - strip);
            artworkView->setBounds (0, 0, areaArtworkWidth, h - areaStripHeight);
        }
        else
        {
            overlay->setBounds (0, 0, w, h - strip);
        }

        // Dividing the view width by the visible fraction gives the full width of the sound: 872
        // pixels at fraction 0.5 make a container of 1744. The scroll bar's height is taken off so
        // that the content does not need to scroll vertically, and a very low area stops at 0
        // rather than going negative.
        if (container != nullptr)
            container->setSize ((int) ((float) (overlay->getWidth() - reservedPixels) / visibleFraction),
                                juce::jmax (0, overlay->getHeight() - overlay->getHorizontalScrollBar().getHeight()));
    }

    if (miniTools != nullptr)
        miniTools->setBounds (0, h - areaStripHeight, 160, areaStripHeight);
    if (additionalOverview != nullptr)
        additionalOverview->setBounds (150, h - areaStripHeight, w - 150, areaStripHeight);

    // Comes last because it copies the container's size, which was set just above.
    layoutOverviewComponent();
}

int QLOverviewArea::timelineBand() const
{
    return container != nullptr ? container->getTimelineHeight() : 0;
}

// Fits the waveform into the container below the timeline band. It has to follow each change of
// the container's size or of the band; it also repaints, so callers use it as their redraw after
// scrolling or recolouring.
void QLOverviewArea::layoutOverviewComponent()
{
    if (overviewComponent == nullptr || container == nullptr)
        return;

    const int band = timelineBand();
    overviewComponent->setBounds (0, band, container->getWidth(), juce::jmax (0, container->getHeight() - band));
    overviewComponent->repaint();
}

// The overlay's change messages lead to a new layout and repaint of the waveform, so that it
// matches the part now in view.
void QLOverviewArea::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (overlay != nullptr && source == overlay.get())
        layoutOverviewComponent();
}

//==============================================================================
void QLOverviewArea::setZoom (float fraction, int reserved)
{
    if (auto& block = channelOverviews[0]; block != nullptr && block->getSize() > 0)
    {
        // At the closest zoom 32 overview bytes fill the view: 3200 bytes give a lower bound of
        // 0.01. A block of 20 bytes would give 1.6, so jmin holds the bound at 1 and keeps the
        // range valid for jlimit.
        const float lowest = juce::jmin (1.0f, 32.0f / (float) block->getSize());
        fraction = juce::jlimit (lowest, 1.0f, fraction);
    }
    else if (! (fraction >= areaMinimumZoom))
    {
        // The negated comparison also catches NaN, for which every ordered comparison is false.
        fraction = areaMinimumZoom;
    }

    // The reserve is taken over together with a new fraction; a call that repeats the current
    // fraction leaves both as they are and just repaints.
    if (fraction != visibleFraction)
    {
        // Both members are stored before resized runs, because resized computes the final
        // container size from them.
        visibleFraction = fraction;
        reservedPixels = reserved;

        if (overviewComponent != nullptr && overlay != nullptr && container != nullptr)
        {
            container->setSize ((int) ((float) (overlay->getWidth() - reservedPixels) / fraction),
                                juce::jmax (overviewComponent->getHeight(), overlay->getHeight()));
            resized();
        }
    }

    repaint();
}

// Puts the point `position` of the sound at pixelX in the view. With a container 2000 pixels wide,
// position 0.5 and pixel 300, the view starts at 1000 - 300 = 700. The result depends on the
// current container width, so any zoom has to be applied first. The product is taken in double
// because a float loses single pixels in very wide containers.
void QLOverviewArea::scrollToFraction (float position, int pixelX)
{
    if (overlay == nullptr || container == nullptr)
        return;

    const int x = (int) ((double) container->getWidth() * (double) position - (double) pixelX);
    overlay->setViewPosition (x, overlay->getViewPositionY());
    layoutOverviewComponent();
}

void QLOverviewArea::centreOnFraction (float position)
{
    if (overlay == nullptr || container == nullptr)
        return;

    // Half the view width goes off the target: position 0.5 of 2000 pixels in an 800 pixel view
    // starts at 600.
    const int x = (int) ((float) container->getWidth() * position - (float) (overlay->getWidth() / 2));
    overlay->setViewPosition (x, overlay->getViewPositionY());
    layoutOverviewComponent();
}

void QLOverviewArea::zoomToSelection()
{
    if (animator == nullptr || container == nullptr || overlay == nullptr)
        return;

    const float start = container->getInPoint();
    const float end = container->getOutPoint();

    // A point at 0 is taken as not set.
    if (start == 0.0f || end == 0.0f)
        return;

    // Reserving 300 pixels and placing the start at pixel 100 leaves space on both sides. In a 900
    // pixel view a selection from 0.25 to 0.5 gives a width of 600 / 0.25 = 2400; the view then
    // starts at 600 - 100 = 500 and the selection covers pixels 100 to 700.
    setZoom (end - start, 300);
    scrollToFraction (start, 100);
}

void QLOverviewArea::toggleZoomToDuration()
{
    if (container == nullptr || overlay == nullptr || channelOverviews[0] == nullptr)
        return;

    const float seconds = juce::jmax (0.2f, (float) overviewPrefs.getProperty ("zoomLevel", 0.2));
    float target = 1.0f / overlay->secondsPerUnit (seconds);

    // The small tolerance absorbs float rounding. A view already closer than the target passes
    // this test too, and so returns to the stored fraction instead of zooming out to the target.
    if (visibleFraction - target <= 0.000001f)
    {
        target = (float) previousFraction.getValue();
    }
    else
    {
        previousFraction = visibleFraction;
    }

    // Anchored at the mouse, so the point of the sound under the pointer stays there during the
    // zoom.
    animateZoom (target, container->getMouseFraction(), container->getMouseXInView(), zoomDone, 0.1f);
}

// Without an animator nothing runs and `done` is left untouched, so a caller must not wait for it
// before createChildren.
void QLOverviewArea::animateZoom (float target, float anchorPosition, int anchorPixel, juce::Value& done, float seconds)
{
    if (animator != nullptr)
        animator->animate (target, anchorPosition, anchorPixel, done, seconds);
}

void QLOverviewArea::zoomIn()
{
    // The step is a fixed share of the whole sound, so it weighs more when already close: 1.0 to
    // 0.9 hardly shows, while 0.2 to 0.1 doubles the magnification. setZoom catches results at or
    // below 0.
    setZoom (getZoom() - 0.1f, 0);
}

void QLOverviewArea::zoomOut()
{
    setZoom (getZoom() + 0.1f, 0);
}

void QLOverviewArea::wheelZoom (float position, float amount, int pixel)
{
    // A positive amount zooms in: 0.5 lowers the fraction by 0.1. The scroll that follows uses the
    // new width to bring `position` back under the pixel.
    setZoom (visibleFraction - amount / 5.0f, 0);
    scrollToFraction (position, pixel);
}

//==============================================================================
void QLOverviewArea::clearChannels()
{
    // Dropped before setZoom below, so that the old sound's length no longer bounds the zoom.
    for (auto& block : channelOverviews)
        block = nullptr;

    if (overlay != nullptr)
    {
        overlay->setViewPosition (0, 0);
        overlay->setLabelChannels (juce::BigInteger());
    }
    if (overviewComponent != nullptr)
        overviewComponent->clearChannels();

    resized();

    if (container != nullptr)
        container->clearSound();

    channelCount = 0;
    setZoom (1.0f, 0);
    // A toggle on the next sound must not return to a fraction stored for this one.
    previousFraction = 1.0;
    // Lets the next sound's first overview apply the maximum duration preference again.
    firstOverviewSeen = false;
}

// Stores one channel's overview and hands it to the waveform. Channels may be sent again: the new
// block replaces the old one without being counted twice. A null block or a channel outside the
// range is not stored.
void QLOverviewArea::setChannelOverview (Block block, int channel)
{
    if (channel >= 0 && channel < maxChannels && block != nullptr)
    {
        // The component gets a copy of the bytes, while the area keeps the caller's own block for
        // getChannelOverview and the zoom bound. Neither holder sees changes to the other's bytes.
        if (overviewComponent != nullptr)
            overviewComponent->setChannelData (boost::make_shared<juce::MemoryBlock> (*block), channel);

        if (channelOverviews[channel] == nullptr)
        {
            ++channelCount;
            if (overlay != nullptr)
                overlay->setLabelChannelCount (channelCount);
        }

        channelOverviews[channel] = block;
    }

    // Runs once per sound, so later channels do not undo a zoom the user has made since. It comes
    // after the block is stored because applyMaxDurationToView needs channel 0; channel 0
    // therefore has to come first for the preference to take effect.
    if (! firstOverviewSeen)
    {
        applyMaxDurationToView();
        firstOverviewSeen = true;
    }
}

QLOverviewArea::Block QLOverviewArea::getChannelOverview (int channel) const
{
    return channel >= 0 && channel < maxChannels ? channelOverviews[channel] : Block();
}

void QLOverviewArea::applyMaxDurationToView()
{
    if (container == nullptr || overlay == nullptr || channelOverviews[0] == nullptr)
        return;

    // The value -1, also the default, means no limit and leaves the zoom as it is.
    const float seconds = (float) overviewPrefs.getProperty ("maxDurationToView", -1);
    if (seconds != -1.0f)
        setZoom (1.0f / overlay->secondsPerUnit (seconds), 0);
}

// Passes a sound's record to the children. Although the record is const, its metadata dictionary
// is changed in place with values read from the file, so everyone sharing that dictionary sees
// them.
void QLOverviewArea::setFileRecord (const playerAttributes& record)
{
    if (overlay != nullptr)
        overlay->setSound (record);

    if (additionalOverview != nullptr)
    {
        additionalOverview->setCurrentFile (record);
        // The player reports no stored rack or embedded patches to the area yet.
        additionalOverview->setRecallRackVisible (false);
        additionalOverview->setRecallPatchVisible (record.metadata != nullptr && record.metadata->hasKey ("_FerritePreset"));
        additionalOverview->setRecallEmbeddedPatchesVisible (false);
    }

    // The sound's own file, when it is one on this machine: either the record's file, or its
    // source path when that names an existing file.
    juce::File localFile;
    // The absolute path test comes before a juce::File is built from the text, since that
    // constructor expects a full path.
    if (record.sourceFile.existsAsFile())
        localFile = record.sourceFile;
    else if (record.sourcePath.isNotEmpty() && juce::File::isAbsolutePath (record.sourcePath)
             && juce::File (record.sourcePath).existsAsFile())
        localFile = juce::File (record.sourcePath);

    if (localFile != juce::File() && record.metadata != nullptr)
    {
        QLAudioScanner scanner (localFile);
        // A file whose metadata cannot be read skips the whole merge and the date check, and the
        // record keeps its catalogued values.
        if (auto fileRecord = scanner.getMetadata())
        {
            // A file changed after cataloguing needs its overview built again. The catalogue may
            // have stored local time as UTC, so a difference up to the zone's offset (plus a
            // margin for coarse file-system times) is taken as the same moment.
            const auto fileTime = localFile.getLastModificationTime();
            const auto cataloguedTime = areaCataloguedModificationTime (*record.metadata);
            const double difference = std::abs ((double) (cataloguedTime.toMilliseconds() / 1000)
                                                 - (double) (fileTime.toMilliseconds() / 1000));
            // In a zone two hours from UTC the bound is 7200 + 30 = 7230 seconds: a difference of
            // 7200 passes as the same moment, one of 7300 asks for a rebuild.
            const double bound = std::abs ((double) fileTime.getUTCOffsetSeconds()) + 30.0;

            if (difference > bound && hostTree.hasProperty ("rebuildWaveform"))
                callCallback ("rebuildWaveform", { juce::var (localFile.getFullPathName()) });

            // For these keys the file wins over the catalogue; a key the file lacks keeps the
            // catalogued value.
            for (const char* key : areaFileOwnedKeys)
                if (fileRecord->hasKey (key))
                    record.metadata->setValue (fileRecord->getValue (key), key);

            // Here the catalogue wins: regions from the file only fill a gap, so regions already
            // in the record are not overwritten.
            if (fileRecord->hasKey ("_Regions") && ! record.metadata->hasKey ("_Regions"))
                record.metadata->setValue (fileRecord->getValue ("_Regions"), "_Regions");
        }
    }

    // Follows the merge, so the container receives the markers and regions just taken from the
    // file.
    if (container != nullptr)
        container->setSound (record);

    if (artworkView != nullptr)
    {
        artworkView->setRecord (record.metadata);

        const bool hasPicture = record.metadata != nullptr && record.metadata->hasKey ("Picture");
        if (hasPicture)
        {
            // Goes through setArtworkVisible, not showArtwork: hiding the view for a sound without
            // a picture must not clear artworkWanted, or the next sound with one would stay
            // without it.
            if (! artworkView->isVisible() && artworkWanted)
                setArtworkVisible (true);
        }
        else if (artworkView->isVisible())
        {
            setArtworkVisible (false);
        }
    }
}

void QLOverviewArea::applyInOutPoints (const playerAttributes& record)
{
    if (record.metadata == nullptr)
        return;

    // Restores stored points with notify off, because loading them is not a change made by the
    // user.
    setInPoint (record.metadata->getFloat ("InPoint"), false);
    setOutPoint (record.metadata->getFloat ("OutPoint"), false);
}

void QLOverviewArea::setInPoint (float fraction, bool notify)
{
    if (container == nullptr)
        return;

    container->setInPoint (fraction);
    container->announceSelection (notify, false);
}

void QLOverviewArea::setOutPoint (float fraction, bool notify)
{
    if (container == nullptr)
        return;

    container->setOutPoint (fraction);
    container->announceSelection (notify, false);
}

float QLOverviewArea::getInPoint() const
{
    return container != nullptr ? container->getInPoint() : 0.0f;
}

float QLOverviewArea::getOutPoint() const
{
    return container != nullptr ? container->getOutPoint() : 0.0f;
}

void QLOverviewArea::markIn (float fraction)
{
    // The point is set before the range is announced, so listeners that read it back get the new
    // one.
    setInPoint (fraction, true);
    announcePlayRange();
}

void QLOverviewArea::markOut (float fraction)
{
    setOutPoint (fraction, true);
    announcePlayRange();
}

void QLOverviewArea::locateToSelection (const playerAttributes& sound)
{
    // Uses the in point of the record passed in, not the container's current one; without metadata
    // it centres on the start.
    centreOnFraction (sound.metadata != nullptr ? sound.metadata->getFloat ("InPoint") : 0.0f);
}

void QLOverviewArea::announcePlayRange()
{
    if (container != nullptr)
        container->announceSelectionChanged();
}

void QLOverviewArea::setPlayPosition (float fraction)
{
    if (container != nullptr)
        container->setPlayPosition (fraction);
}

float QLOverviewArea::getPlayPosition() const
{
    return container != nullptr ? container->getPlayPosition() : 0.0f;
}

void QLOverviewArea::addRegionFromSelection()
{
    if (container != nullptr)
        container->addRegionFromSelection();
}

void QLOverviewArea::regionsFromSilences()
{
    if (container != nullptr)
        container->addIdentRegionsInSelection();
}

juce::String QLOverviewArea::convertWavRegions()
{
    if (container == nullptr)
        return "program logic error";

    // The container's own text is passed on as the result; the fixed message above stands for a
    // call made before createChildren.
    return container->convertWavRegions();
}

int QLOverviewArea::getNumRegions() const
{
    return container != nullptr ? container->getRegionsTree().getNumChildren() : 0;
}

void QLOverviewArea::setTrackSelection (const juce::BigInteger& channels)
{
    if (overlay != nullptr)
        overlay->setLabelChannels (channels);
}

//==============================================================================
void QLOverviewArea::setWaveColour (juce::Colour colour)
{
    waveColour = colour;

    if (overlay != nullptr)
    {
        overlay->setScrollBarColour (colour);
        overlay->setColour (areaWaveformColourId, colour);
    }
    if (container != nullptr)
        container->setColour (juce::TextButton::buttonColourId, colour);
    if (overviewComponent != nullptr)
    {
        overviewComponent->setColour (areaWaveformColourId, colour);
        // Setting a component colour does not redraw by itself, so the layout call supplies the
        // repaint.
        layoutOverviewComponent();
    }

    repaint();
}

void QLOverviewArea::setSelectionColour (juce::Colour colour)
{
    if (container != nullptr)
    {
        container->setSelectionColour (colour);
        container->repaint();
    }

    repaint();
}

void QLOverviewArea::setBackgroundColour (juce::Colour colour)
{
    if (overlay != nullptr)
    {
        overlay->setBackgroundColour (colour);
        overlay->setColour (areaBackgroundColourId, colour);
    }
    if (overviewComponent != nullptr)
    {
        overviewComponent->setColour (areaBackgroundColourId, colour);
        layoutOverviewComponent();
    }
    if (container != nullptr)
        container->setColour (juce::Label::backgroundColourId, colour);
    if (artworkView != nullptr)
        artworkView->setColour (areaWaveformColourId, colour);

    repaint();
}

void QLOverviewArea::showArtwork (bool shouldShow)
{
    // Remembers the user's wish apart from the current visibility, which setFileRecord also
    // changes from sound to sound.
    artworkWanted = shouldShow;
    setArtworkVisible (shouldShow);
}

void QLOverviewArea::setArtworkVisible (bool shouldShow)
{
    if (artworkView == nullptr || overlay == nullptr)
        return;

    artworkView->setVisible (shouldShow);
    // The overlay starts at x 128 or at 0 depending on the artwork, so the whole area is laid out
    // again.
    resized();
}

bool QLOverviewArea::isArtworkVisible() const
{
    return artworkView != nullptr && artworkView->isVisible();
}

void QLOverviewArea::showTrackLabels (bool shouldShow)
{
    if (overlay != nullptr)
        overlay->setTrackLabelsVisible (shouldShow);
}

bool QLOverviewArea::areTrackLabelsVisible() const
{
    return overlay != nullptr && overlay->areTrackLabelsVisible();
}

void QLOverviewArea::showTimeline (bool shouldShow)
{
    if (container == nullptr)
        return;

    container->setTimelineVisible (shouldShow);
    // Showing or hiding the timeline changes the band above the waveform, which the layout reads
    // again here.
    resized();
}

bool QLOverviewArea::isTimelineVisible() const
{
    return container != nullptr && container->isTimelineVisible();
}

void QLOverviewArea::showExtraControls (bool shouldShow)
{
    if (additionalOverview != nullptr)
        additionalOverview->setRegionControlsVisible (shouldShow);
}

void QLOverviewArea::setVerticalZoom (float zoom)
{
    if (overviewComponent != nullptr)
        overviewComponent->setVerticalZoom (zoom);
}

//==============================================================================
namespace
{
    // Connects a handler to one of the container's signals, chosen by a pointer to member. The
    // signals live in the container, so connections can be made once createChildren has run and
    // end with that container; false tells the caller that nothing was connected.
    template <typename Signal, typename Handler>
    bool areaConnect (QLOverviewContainer* container, Signal QLOverviewContainer::* signal, Handler&& handler)
    {
        if (container == nullptr)
        {
            jassertfalse;   // connected before createChildren
            return false;
        }

        (container->*signal).connect (std::forward<Handler> (handler));
        return true;
    }
}

bool QLOverviewArea::connectWheelZoom (WheelHandler handler)
{
    return areaConnect (container.get(), &QLOverviewContainer::wheelScrolled, std::move (handler));
}

bool QLOverviewArea::connectPositionClicked (PositionHandler handler)
{
    return areaConnect (container.get(), &QLOverviewContainer::positionClicked, std::move (handler));
}

bool QLOverviewArea::connectMarkersChanged (MarkersHandler handler)
{
    if (container == nullptr)
    {
        jassertfalse;
        return false;
    }

    // The container takes marker listeners through a method rather than a public signal, so
    // areaConnect does not fit and its null check is repeated here.
    container->connectMarkerListener (handler);
    return true;
}

bool QLOverviewArea::connectSelectionChanged (SelectionHandler handler)
{
    // Mind the names: this one joins selectionUpdated, while connectPlayRange joins
    // selectionChanged.
    return areaConnect (container.get(), &QLOverviewContainer::selectionUpdated, std::move (handler));
}

bool QLOverviewArea::connectPlayRange (PlayRangeHandler handler)
{
    return areaConnect (container.get(), &QLOverviewContainer::selectionChanged, std::move (handler));
}

bool QLOverviewArea::connectSoundEvent (SoundHandler handler)
{
    return areaConnect (container.get(), &QLOverviewContainer::loadRequested, std::move (handler));
}

bool QLOverviewArea::setContainerCallback (ContainerCallback callback)
{
    if (container == nullptr)
    {
        jassertfalse;
        return false;
    }

    container->setMetadataForFile (std::move (callback));
    return true;
}

bool QLOverviewArea::connectPressEvent (PressHandler handler)
{
    return areaConnect (container.get(), &QLOverviewContainer::mousePressed, std::move (handler));
}

// Calls a function the host has put in its tree under `name`. A missing property or one that is no
// function gives a void var, so callers that need to tell this from an empty result have to check
// the tree first.
juce::var QLOverviewArea::callCallback (const juce::Identifier& name, const juce::Array<juce::var>& arguments)
{
    const auto function = hostTree.getProperty (name);

    if (! function.isMethod())
        return {};

    // Holds a pointer into `arguments` rather than a copy, so the array has to outlive the call.
    const juce::var::NativeFunctionArgs args (function, arguments.begin(), arguments.size());
    return function.getNativeFunction() (args);
}

//==============================================================================
void QLOverviewArea::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // One listener serves both trees. The comparison tells whether this is the very same tree, not
    // one with equal content, and the return below keeps colour changes away from the preference
    // names.
    if (colourTree.isValid() && tree == colourTree)
    {
        const auto colourOf = [&] { return juce::Colour::fromString (tree.getProperty (property, "ffffff").toString()); };

        if (property == juce::Identifier ("waveColor"))
            setWaveColour (colourOf());
        else if (property == juce::Identifier ("waveSelectionColor"))
            setSelectionColour (colourOf());
        return;
    }

    // No defaults are given here, so removing one of these view properties reads as false and
    // hides the item, while createChildren treats a missing artwork, controls or labels preference
    // as true.
    if (property == juce::Identifier ("viewArtwork"))
        showArtwork ((bool) tree.getProperty (property));
    else if (property == juce::Identifier ("viewExtraControls"))
        showExtraControls ((bool) tree.getProperty (property));
    else if (property == juce::Identifier ("viewTrackLabels"))
        showTrackLabels ((bool) tree.getProperty (property));
    else if (property == juce::Identifier ("viewTimeline"))
        showTimeline ((bool) tree.getProperty (property));
    else if (property == juce::Identifier ("verticalZoom"))
        setVerticalZoom ((float) tree.getProperty (property));
}
