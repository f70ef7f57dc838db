#pragma once

#include "QLJuce.h"

#include <atomic>

/**
    The state of the background scanner, written into the "finished" property of the
    "scannernote" tree (application temp tree) that the scan indicator listens to:
    -1 idle, -4 waiting for a delayed start, -2 walking and reading, -3 done with nothing to
    synchronise, 0 and 1 alternating every 500 ms while results wait in the scan storage.

    Shared by the scanner thread (which reads it and posts its changes to the message thread)
    and the scanner; every change happens on the message thread. The thread reads the value
    through an atomic mirror, never the tree.
*/
class ScannerProgress : private juce::Timer
{
public:
    explicit ScannerProgress (const juce::ValueTree& scannerNote);
    ~ScannerProgress() override;

    static constexpr int idle = -1, waiting = -4, scanning = -2, nothingWaiting = -3;

    void setWaiting();
    void setScanning();
    void setNothingWaiting();
    void startBlinking();

    bool isScanning() const noexcept  { return value.load() == scanning; }
    int getValue() const noexcept     { return value.load(); }

    const juce::ValueTree& getTree() const noexcept  { return state; }

private:
    void set (int finished);
    void timerCallback() override;

    juce::ValueTree state;
    std::atomic<int> value { idle };

    JUCE_DECLARE_NON_COPYABLE (ScannerProgress)
};
