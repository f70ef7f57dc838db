#pragma once

#include "QLJuce.h"

#include <functional>

/** The background scan state in the filter row: it shows itself while watched folders are being
    scanned and offers to synchronise them into the database. Owned by the main content, which
    sets the two callbacks. */
class QLBackgroundScanIndicator : public juce::Component
{
public:
    QLBackgroundScanIndicator() = default;

    /** Shows or hides the indicator for a running background scan. */
    void setScanning (bool scanning);

    /** Synchronises the scanned folders into the database ("Sync to Database"). */
    std::function<void()> syncToDatabase;
    /** Subscribes a watched folder (path, whether to scan it now). */
    std::function<void (const juce::String& path, bool scanNow)> subscribeFolder;

    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    JUCE_DECLARE_NON_COPYABLE (QLBackgroundScanIndicator)
};
