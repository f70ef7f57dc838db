/*
 * Cuts a run's pool jobs off from its dialog.
 */
#include "scanning/dialogs/QLScanRunLink.h"

#include <mutex>

void QLScanRunLink::sever()
{
    // Exclusive against every Use's shared lock, so the caller must hold none.
    const std::unique_lock<std::shared_mutex> sl (guard);
    dialog = nullptr;
}
