#include "controller/jobs/ScannerTempFolder.h"

#include "scanning/scanstate/QLScanCrashMarker.h"

juce::File getScannerTempFolder()
{
    // The marker's own rules decide the folder: a per-user one, never the shared temporary
    // folder where another user could plant a file under the same name.
    return QLScanCrashMarker::markerFile().getParentDirectory();
}
