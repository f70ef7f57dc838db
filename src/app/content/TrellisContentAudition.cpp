/*
 * Turns the audition panel's controls, MIDI notes and selections into calls on the audio player,
 * the hooks and the child views. Volume, pitch, region selection and sampler state pass through
 * the shared TrellisContentHooks, and a hook that is not set is skipped. ReWire state and the
 * transfer path are kept in the application's valuePrefs. The sampler window is built on first use
 * and afterwards only shown or hidden, with the player told of each change. Records supply the
 * lyrics and the artwork, which is cached on disk as a thumbnail.
 */
#include "app/content/TrellisContent.h"

#include "foundation/formats/QLBoundedImages.h"
#include "app/startup/HQInitializer.h"
#include "app/hooks/TrellisContentHooks.h"
#include "app/results/QLArtworkThumbnails.h"
#include "app/preferences/QLApplication.h"
#include "audition/player/QLAudioPlayerInterface.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/choosers/QLChooserPresenter.h"
#include "platform/commandkeys/QLCommandKeyListener.h"
#include "platform/files/FileReplacement.h"
#include "platform/launcher/QLLauncher.h"
#include "platform/owners/QLWindowOwner.h"
#include "sampler/pages/window/FerriteMainPageWatcher.h"
#include "sampler/pages/window/QLSamplerMainPage.h"
#include "sampler/pages/window/QLSamplerWindow.h"
#include "scanning/gateway/QLAudioScanner.h"
#include "search/browser/QLMetadataView.h"
#include "waveform/area/QLOverviewArea.h"
#include "waveform/helpers/QLWindowBounds.h"
#include "widgets/components/lyrics/LyricWindow.h"
#include "widgets/components/controls/QLPitchSlider.h"
#include "widgets/picturecodec/QLFreeImageCodec.h"

#include <FreeImage.h>

#include <boost/make_shared.hpp>

#include <cmath>

namespace
{
    /** The image rescaled to exactly width x height with the FreeImage filter; null when
        FreeImage cannot. */
    juce::Image contentRescaled (const juce::Image& image, int width, int height, FREE_IMAGE_FILTER filter)
    {
        return scaleImage (image, width, height, (int) filter);
    }

    // One size serves the cache lookup and every rescale, so a cached file and a freshly decoded
    // picture give images of equal size.
    constexpr int contentThumbnailSize = 128;
}

//==============================================================================
void TrellisContent::handleNoteOn (juce::MidiKeyboardState*, int, int note, float)
{
    // Debug builds stop here when a note arrives without a slider; release builds ignore the note.
    jassert (pitchSlider != nullptr);
    if (pitchSlider == nullptr)
        return;

    // Note 60 is the neutral key: each semitone is 100 cents, and 1200 cents double the ratio.
    // Note 60 gives 1.0, note 72 gives 2.0 and note 48 gives 0.5.
    const auto ratio = std::pow (2.0, (note - 60) * 100.0 / 1200.0);
    // Ratios outside the slider's range stop at its ends. The synchronous notification means the
    // slider's listeners have run before this returns.
    pitchSlider->setValue (juce::jlimit (pitchSlider->getMinimum(), pitchSlider->getMaximum(), ratio),
                           juce::sendNotificationSync);
}

void TrellisContent::sliderValueChanged (juce::Slider* slider)
{
    auto& hooks = TrellisContentHooks::get();

    if (slider == volumeSlider.get())
    {
        if (hooks.setAuditionVolume)
            hooks.setAuditionVolume ((float) volumeSlider->getValue());
    }
    else if (slider != nullptr && slider == pitchSlider.get())
    {
        // The hook gets the slider's value as it stands, the same ratio that handleNoteOn sets.
        if (hooks.setPitch)
            hooks.setPitch ((float) pitchSlider->getValue());
    }
}

void TrellisContent::buttonClicked (juce::Button* button)
{
    auto app = QLApplication::getInstance();

    if (button == nullptr)
        return;

    if (button == pitchToggleButton.get())
    {
        pitchSlider->setMusicalUnits (pitchToggleButton->getToggleState());
    }
    else if (button == rewireButton.get())
    {
        auto* player = getPlayer();
        // Stays false unless a connection succeeds, so a missing player, a refused connection and
        // a disconnection all leave the button off.
        bool onReWire = false;

        if (player != nullptr)
        {
            // The toggle state read here is what the user asks for. An empty result from
            // connectReWire counts as success.
            if (rewireButton->getToggleState())
                onReWire = player->connectReWire().isEmpty();
            else
                player->disconnectReWire();
        }

        // Shows the outcome rather than the request. Without dontSendNotification this correction
        // could come back as another click.
        rewireButton->setToggleState (onReWire, juce::dontSendNotification);
        app->valuePrefs.setProperty ("useRewire", onReWire, nullptr);
    }
    else if (button == setTransferButton.get())
    {
        // This Value stays bound to the preference, so assigning to it further down stores the new
        // path without a setProperty call.
        auto path = app->valuePrefs.getPropertyAsValue ("xferPath", nullptr);
        const auto text = path.toString();
        // juce::File expects an absolute path, so an empty or relative preference becomes the null
        // File instead.
        const juce::File folder (juce::File::isAbsolutePath (text) ? juce::File (text) : juce::File());

        // The click's own modifier keys: the button is told of the click while they hold.
        if (juce::ModifierKeys::currentModifiers.isRightButtonDown())
        {
            // A right click only reveals the current folder, and does nothing if it no longer
            // exists. Either way it returns before the chooser.
            if (folder.isDirectory())
                QLLauncher::current().revealFile (folder);
            return;
        }

        QLChooserRequest request;
        request.title = "Please choose your new transfer path.";
        request.initialLocation = folder;
        request.mode = QLChooserRequest::Mode::openFolders;
        const auto chosen = QLChooserPresenter::chooseOne (request);

        // A null File means nothing was chosen, and the stored path is then left alone.
        if (chosen != juce::File())
            path = chosen.getFullPathName();
    }
}

//==============================================================================
void TrellisContent::showSamplerWindow (bool toggle)
{
    auto* player = getPlayer();

    // Tested before anything is built, so under ReWire no window is created and an existing one
    // keeps its visibility.
    if (player != nullptr && player->isReWireOutput())
    {
        QLAlertPresenter::showMessage ("ReWire", "Due to latency and cpu issues, Ferrite does not work over ReWire");
        return;
    }

    auto* editor = player != nullptr ? player->getSamplerEditor() : nullptr;

    // Runs once: closing only hides the window, so later calls skip this block. Without an editor
    // nothing is built, and a later call tries again.
    if (samplerWindow == nullptr && editor != nullptr)
    {
        // The page gets its state tree before the player restores the rack. An editor of another
        // type skips both steps but still gets a window.
        if (auto* page = dynamic_cast<QLSamplerMainPage*> (editor))
        {
            auto& state = TrellisContentHooks::get().controllerState;
            page->setStateTree (state ? state() : juce::ValueTree());
            player->restoreRackState();
        }

        juce::Logger::writeToLog ("Init Ferrite Window");
        juce::Component::SafePointer<TrellisContent> safeThis (this);
        // The callback holds a SafePointer, so a close that arrives after this component is gone
        // does nothing.
        samplerWindow = std::make_unique<QLSamplerWindow> ([safeThis]
        {
            if (safeThis != nullptr)
                safeThis->samplerWindowClosed();
        }, "Quillon Sampler", editor);

        // The primary display can be null when no display is found; 1280 x 800 then stands in for
        // its area.
        const auto userArea = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr
                                  ? juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea
                                  : juce::Rectangle<int> (0, 0, 1280, 800);
        samplerWindow->setResizeLimits (250, 90, userArea.getWidth(), userArea.getHeight());
        restoreWindowBounds (*samplerWindow, "ferriteWindow", 1200, 800);
        samplerPageWatcher = std::make_unique<FerriteMainPageWatcher> (*samplerWindow, editor);
        // The program's own command keys from anywhere in the window, once the page's own have
        // passed a key by: of them only the application's (Quit) have a target there.
        if (commandKeys != nullptr)
            samplerWindow->addKeyListener (commandKeys.get());
    }

    if (samplerWindow == nullptr)
        return;

    const bool visible = toggle ? ! samplerWindow->isVisible() : true;
    samplerWindow->setVisible (visible);
    if (player != nullptr)
        player->samplerEditorVisibilityChanged (visible);

    if (visible)
    {
        // The native peer has to exist before the ownership step below, which needs one on both
        // windows.
        if (samplerWindow->getPeer() == nullptr)
            samplerWindow->addToDesktop();
        samplerWindow->toFront (true);

        // Owned by the main window, so that it stays above it.
        if (auto* top = getTopLevelComponent(); top != nullptr && top->getPeer() != nullptr && samplerWindow->getPeer() != nullptr)
            QLWindowOwner::setWindowOwner (*samplerWindow, *top);
    }

    if (player != nullptr)
        player->setSamplerWindowShown (visible);
}

// Hides the window instead of destroying it, so the next showSamplerWindow reuses it. The bounds
// are saved under the same key that showSamplerWindow restores from.
void TrellisContent::samplerWindowClosed()
{
    if (samplerWindow == nullptr)
        return;

    saveWindowBounds (*samplerWindow, "ferriteWindow");
    samplerWindow->setVisible (false);

    if (auto* player = getPlayer())
    {
        player->samplerEditorVisibilityChanged (false);
        player->setSamplerWindowShown (false);
    }
}

//==============================================================================
void TrellisContent::setLyricsText (const juce::String& text)
{
    if (lyricWindow != nullptr)
        lyricWindow->setText (text);
}

// A null record is valid input: it gives empty lyrics, an empty hash and a null image.
void TrellisContent::showArtworkOrLyrics (boost::shared_ptr<QLCFDictionary> record)
{
    setLyricsText (record != nullptr ? record->getString ("Lyrics") : juce::String());

    // The lyrics are set before this test, so they follow the record even when there is no
    // metadata view.
    if (metadataView == nullptr)
        return;

    juce::Image image;
    const auto hash = record != nullptr ? record->getString ("hash") : juce::String();

    // A non-empty hash also proves that record is not null, which the picture branch below relies
    // on.
    if (hash.isNotEmpty())
    {
        // The hash names a file only when it is a plain name: a shared server's record could
        // otherwise lead the cache out of its folder.
        const auto thumbnail = QLArtworkThumbnails::fileFor (QLArtworkThumbnails::getFolder(), hash, contentThumbnailSize);

        // An existing thumbnail is used in place of the record's own picture, which spares
        // decoding it again.
        if (thumbnail != juce::File() && thumbnail.existsAsFile())
        {
            image = contentRescaled (loadBoundedImage (thumbnail), contentThumbnailSize, contentThumbnailSize,
                                     FILTER_BILINEAR);
        }
        else if (auto picture = record->getData ("Picture"); picture != nullptr && picture->getSize() > 0)
        {
            // The framework's decoders first (they keep the picture's own size); FreeImage for
            // the types they do not read.
            auto decoded = loadBoundedImage (picture->getData(), picture->getSize());
            if (! decoded.isValid())
                decoded = decodeAndScaleImage (*picture, contentThumbnailSize, contentThumbnailSize);

            // The result is exactly 128 x 128 whatever the source's proportions: a 600 x 300
            // picture is squeezed more across than down. This scaled image, not the original, goes
            // into the cache.
            image = contentRescaled (decoded, contentThumbnailSize, contentThumbnailSize, FILTER_LANCZOS3);

            // A thumbnail that cannot be written is only not cached.
            if (image.isValid() && thumbnail != juce::File())
            {
                const auto written = writeFileWhole (thumbnail, [&image] (juce::OutputStream& out)
                {
                    return juce::PNGImageFormat().writeImageToStream (image, out);
                });
                if (written.failed())
                    juce::Logger::writeToLog ("Unable to write the thumbnail: " + written.getErrorMessage());
            }
        }
    }

    // Reached with or without artwork, so the view is also told when the image is null.
    metadataView->setArtwork (image, hash);
    metadataView->setRecord (record);
}

//==============================================================================
void TrellisContent::playUnlistedSound (std::function<void()> call)
{
    // The row selection and the selection link are cleared first, because the sound to be played
    // belongs to no listed row.
    if (auto* table = getResultsTable())
        table->deselectAllRows();

    if (auto& clear = TrellisContentHooks::get().clearSelectionLink)
        clear();

    // The call runs later on the message thread, after this method has returned, so whatever it
    // captures must live until then. An empty function is not posted, since invoking it would
    // throw.
    if (call)
        juce::MessageManager::callAsync (std::move (call));
}

void TrellisContent::scrollOverviewView (QLOverviewArea* area, double x, double delta, double offset)
{
    if (area == nullptr)
        return;

    // A positive delta lowers the zoom, a fifth of a unit for each step: at zoom 3, a delta of 5
    // gives 2 and a delta of -5 gives 4.
    area->setZoom (area->getZoom() - (float) (delta / 5.0), 0);
    area->scrollToFraction ((float) x, (int) offset);
}

// Clearing comes before the change. With tracks 1 and 3 selected, adding 5 gives 1, 3 and 5, or
// just 5 with clearFirst. A negative index changes no bit, so together with clearFirst it empties
// the selection.
void TrellisContent::overlaySelectionChanged (int index, bool add, bool clearFirst)
{
    if (clearFirst)
        overviewSelection.clear();

    if (add)
    {
        if (index >= 0)
            overviewSelection.setBit (index);
    }
    else if (index >= 0 && index <= overviewSelection.getHighestBit())
    {
        overviewSelection.clearBit (index);
    }

    // The area and the hook both get the complete selection, not the single change, and get it
    // even when nothing changed.
    if (overviewArea != nullptr)
        overviewArea->setTrackSelection (overviewSelection);

    if (auto& select = TrellisContentHooks::get().setRegionSelection)
        select (overviewSelection);
}

// Never returns null: a bad path, an unreadable file or missing metadata all give an empty
// dictionary, so callers can query the result directly.
boost::shared_ptr<QLCFDictionary> TrellisContent::readRecordForPath (const juce::var& value)
{
    const auto path = value.toString();

    // The absolute path test comes first because juce::File is not meant to be built from a
    // relative path. A folder fails existsAsFile.
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path) || ! juce::File (path).existsAsFile())
        return boost::make_shared<QLCFDictionary>();

    // The extra parentheses matter: without them this line would declare a function named scanner.
    QLAudioScanner scanner ((juce::File (path)));
    if (! scanner.isValid())
        return boost::make_shared<QLCFDictionary>();

    auto record = scanner.getMetadata();
    return record != nullptr ? record : boost::make_shared<QLCFDictionary>();
}
