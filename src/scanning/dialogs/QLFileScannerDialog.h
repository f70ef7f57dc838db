#pragma once

#include "scanning/dialogs/QLScannerDialog.h"

/** The import of chosen files and folders: folders are walked (QLScannerDialog::scanFolder), files
    are queued as they are; network-share paths are first mapped to the mount of their share. */
class QLFileScannerDialog : public QLScannerDialog
{
public:
    QLFileScannerDialog (QLDatabaseController* database, const juce::StringArray& paths, bool logScans);
    ~QLFileScannerDialog() override;

    void run() override;

private:
    /** The path to scan, or empty after a failure that the import log now holds. */
    juce::String resolvePath (const juce::String& path);

    juce::StringArray paths;
};
