#pragma once

#include "QLJuce.h"

/**
    While one of these lives on a thread, the file editors on that thread (the metadata writers)
    leave out the syncs to disk they make between the steps of an edit: whoever made the scope
    decides, once it is done with each edited file, whether to wait for the disk (syncFile), for
    example after leaving a lock that other threads wait on, or only to start the writing
    (startWriting). Writes still go to the file at once; only the waits for the disk move. Scopes
    nest.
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

    /** Starts writing the file's unwritten data to the disk without waiting for it (the system
        may still wait for room in the disk's queue); false when it could not be opened. */
    static bool startWriting (const juce::String& path);

    QLDeferredFileSync (const QLDeferredFileSync&) = delete;
    QLDeferredFileSync& operator= (const QLDeferredFileSync&) = delete;
};
