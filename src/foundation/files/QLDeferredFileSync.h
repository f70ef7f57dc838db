#pragma once

#include "QLJuce.h"

/**
    While one of these lives on a thread, the file editors on that thread (the metadata writers)
    leave out the syncs to disk they make between the steps of an edit: whoever made the scope
    syncs each edited file once when it is done with it (syncFile), for example after leaving a
    lock that other threads wait on. Writes still go to the file at once; only the waits for the
    disk move. Scopes nest.
*/
class QLDeferredFileSync
{
public:
    QLDeferredFileSync() noexcept;
    ~QLDeferredFileSync() noexcept;

    /** True while a scope is open on the calling thread. */
    static bool isActiveOnThisThread() noexcept;

    /** Puts the file's data on the disk; false when it could not be opened or synced. */
    static bool syncFile (const juce::String& path);

    QLDeferredFileSync (const QLDeferredFileSync&) = delete;
    QLDeferredFileSync& operator= (const QLDeferredFileSync&) = delete;
};
