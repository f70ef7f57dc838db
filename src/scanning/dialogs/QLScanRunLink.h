#pragma once

#include "scanning/dialogs/FolderArtworkSearch.h"

#include "QLJuce.h"

#include <atomic>
#include <shared_mutex>

class QLScannerDialog;

/** What the pool jobs of one import run hold of the run, shared by the dialog and every job so
    that it outlives either: whether the jobs are to stop, the run's folder pictures, and the way
    to the dialog while it lasts.

    A job reads its file without the link and uses it only for short calls on the dialog
    (counting, reporting, the crash marker, handing on records). A run cancelled while a job's
    read hangs in the kernel (a network mount that stopped answering) severs the link: severing
    waits only for the calls under way, and afterwards use() gives nothing, so the late job drops
    its result and touches nothing of the dialog, which may be gone by then. */
class QLScanRunLink
{
public:
    explicit QLScanRunLink (QLScannerDialog& dialog) : dialog (&dialog) {}

    /** The dialog, held for the length of one short call; false once the link is severed. Never
        held across a file read, nor while taking a lock that such a read may hold. */
    class Use
    {
    public:
        explicit operator bool() const noexcept          { return dialog != nullptr; }
        QLScannerDialog* operator->() const noexcept     { return dialog; }
        QLScannerDialog& operator*() const noexcept      { return *dialog; }

    private:
        friend class QLScanRunLink;
        explicit Use (const QLScanRunLink& link) : lock (link.guard), dialog (link.dialog) {}

        std::shared_lock<std::shared_mutex> lock;
        QLScannerDialog* dialog;
    };

    Use use() const                                      { return Use (*this); }
    /** Waits for the uses under way, then lets no more through (message thread). */
    void sever();

    void setJobsStopped (bool stopped) noexcept          { jobsStopped = stopped; }
    bool jobsHaveStopped() const noexcept                { return jobsStopped.load(); }
    const std::atomic<bool>& jobsStoppedFlag() const noexcept  { return jobsStopped; }

    FolderArtworkSearch& folderArtwork() noexcept        { return artwork; }

private:
    mutable std::shared_mutex guard;
    QLScannerDialog* dialog;   // under guard
    std::atomic<bool> jobsStopped { false };
    FolderArtworkSearch artwork;

    JUCE_DECLARE_NON_COPYABLE (QLScanRunLink)
};
