#include "controller/QLAppController.h"

// Stand-ins for the folder subscription and the spot database until they are built.

void QLAppController::restoreStashedDatabase() {}
void QLAppController::subscribeToFolderScanning (const juce::String&, bool) {}
void QLAppController::stopFolderScanner() {}
