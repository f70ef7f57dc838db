/*
 * Keeps the state in the tree for listeners and in an atomic for other threads, with one setter
 * writing both. The fixed states stop the timer first, so blinking cannot overwrite them.
 */
#include "scanning/background/ScannerProgress.h"

namespace
{
const juce::Identifier progressFinishedKey ("finished");
}

ScannerProgress::ScannerProgress (const juce::ValueTree& scannerNote)
    : state (scannerNote)
{
    set (idle);
}

ScannerProgress::~ScannerProgress()
{
    stopTimer();
    set (idle);
}

void ScannerProgress::set (int finished)
{
    value.store (finished);
    state.setProperty (progressFinishedKey, finished, nullptr);
}

void ScannerProgress::setWaiting()
{
    stopTimer();
    set (waiting);
}

void ScannerProgress::setScanning()
{
    stopTimer();
    set (scanning);
}

void ScannerProgress::setNothingWaiting()
{
    stopTimer();
    set (nothingWaiting);
}

void ScannerProgress::startBlinking()
{
    stopTimer();
    startTimer (500);
}

void ScannerProgress::timerCallback()
{
    // The indicator's click on READY sets -3 in the tree itself, which ends the blinking.
    const int finished = state.getProperty (progressFinishedKey, idle);

    if (finished == nothingWaiting)
    {
        // The tree already holds this value, so only the mirror has to catch up.
        value.store (finished);
        stopTimer();
        return;
    }

    // Starting from -2, successive ticks give 0, 1, 0.
    set (finished == 0 ? 1 : 0);
}
