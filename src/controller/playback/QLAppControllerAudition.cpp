/*
 * Passes audition requests to the player, if there is one, and keeps the region selection and
 * current row.
 */
#include "controller/QLAppController.h"

#include "audition/player/QLAudioPlayerInterface.h"

float QLAppController::getPlayPosition()
{
    return player != nullptr ? player->currentPlayPosition() : 0.0f;
}

void QLAppController::locateToInPoint()
{
    if (player != nullptr && player->hasFileReadyToPlay())
        player->setCurrentPlayPosition (getInPoint(), false);
}

bool QLAppController::playerHasFile()
{
    return player != nullptr && player->hasFileReadyToPlay();
}

void QLAppController::setAuditionVolume (float volume)
{
    if (player != nullptr)
        player->setAuditionVolume (volume);
}

void QLAppController::setRegionSelection (const juce::BigInteger& selection)
{
    // Stored even with no file loaded; only an empty selection changes the play limits here.
    regionSelection = selection;

    // No region chosen: the whole sound plays again.
    if (selection.isZero() && playerHasFile())
        player->setPlayLimits (0.0f, 1.0f, false);
}

void QLAppController::resetSelectionLink()
{
    currentRow = -1;
    // A load still queued by selectionChanged would run with row -1 and, with selectionLink on,
    // replace the current sound with an empty one.
    cancelPendingUpdate();
}
