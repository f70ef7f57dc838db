#include "controller/QLAppController.h"

#include "app/content/TrellisContent.h"
#include "audition/detection/QLAudioDetection.h"
#include "audition/player/QLAudioPlayerInterface.h"
#include "foundation/values/QLCFDictionary.h"

// The takes ("idents") of the current sound: regions of sound between silences, found in its
// overview and kept in the sound's ident tree, which Capture Region and the two Locate commands
// use. Children are in file order; a missing in point counts as 0, a missing out point as 1.

void QLAppController::detectIdents (const juce::Array<boost::shared_ptr<juce::MemoryBlock>>& channels)
{
    if (channels.isEmpty())
        return;

    const auto sampleRate = currentSound.metadata != nullptr ? currentSound.metadata->getFloat ("SampleRate", 0.0f) : 0.0f;

    if (! currentSound.ident.isValid())
        currentSound.ident = juce::ValueTree ("ident");

    QLAudioDetection::detectRegions (currentSound.ident, channels,
                                     (int) extraPrefs.getProperty ("identSilenceLevel", -80),
                                     (double) extraPrefs.getProperty ("identSilenceDuration", 0.5),
                                     sampleRate,
                                     (double) extraPrefs.getProperty ("identPreRoll", 0.0),
                                     (double) extraPrefs.getProperty ("identPostRoll", 0.0),
                                     (bool) extraPrefs.getProperty ("identPreMode", false),
                                     (bool) extraPrefs.getProperty ("identPostMode", false));

    if (content != nullptr)
        content->showIdents (currentSound.ident);
}

void QLAppController::captureRegion()
{
    auto& ident = currentSound.ident;
    if (! ident.isValid() || ident.getNumChildren() == 0 || content == nullptr || player == nullptr)
        return;

    const auto x = (double) player->currentPlayPosition();

    for (const auto& child : ident)
    {
        const auto in = (double) child.getProperty ("inpoint", 0.0);
        const auto out = (double) child.getProperty ("outpoint", 1.0);

        // At the very start no region holds the position strictly, and the first one is meant.
        if ((in < x && x < out) || x == 0.0)
        {
            content->selectOverviewRegion (in, out);
            return;
        }
    }
}

void QLAppController::locateNextRegion()
{
    auto& ident = currentSound.ident;
    if (! ident.isValid() || ident.getNumChildren() == 0 || player == nullptr || ! hasFileReadyToPlay())
        return;

    const auto x = (double) player->currentPlayPosition();

    for (const auto& child : ident)
    {
        const auto in = (double) child.getProperty ("inpoint", 0.0);
        if (x < in)
        {
            player->setCurrentPlayPosition ((float) in, true);
            startPlaybackVisualisation();
            return;
        }
    }

    // Past the last region: wrap to the first. A playing sound plays on from there.
    player->setCurrentPlayPosition ((float) (double) ident.getChild (0).getProperty ("inpoint", 0.0), false);
    startPlaybackVisualisation();
}

void QLAppController::locatePreviousRegion()
{
    auto& ident = currentSound.ident;
    if (! ident.isValid() || ident.getNumChildren() == 0 || player == nullptr || ! hasFileReadyToPlay())
        return;

    const auto x = (double) player->currentPlayPosition();

    for (int i = ident.getNumChildren(); --i >= 0;)
    {
        const auto child = ident.getChild (i);
        const auto in = (double) child.getProperty ("inpoint", 0.0);
        const auto out = (double) child.getProperty ("outpoint", 1.0);

        if (x > out && x > in)
        {
            player->setCurrentPlayPosition ((float) in, true);
            startPlaybackVisualisation();
            return;
        }
    }

    player->setCurrentPlayPosition ((float) (double) ident.getChild (0).getProperty ("inpoint", 0.0), false);
    startPlaybackVisualisation();
}
