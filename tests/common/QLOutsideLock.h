#pragma once

#include "ExternalTool.h"
#include "QLTestSupport.h"

#include <atomic>

namespace qltest
{
/** Another program holding an SQLite file's write lock: the sqlite3 program, in BEGIN EXCLUSIVE
    (waiting for the lock as long as a read of the program's holds it), until release() or the
    object goes. Constructed, the lock is held: a reader that does not wait is refused. */
class OutsideLock
{
public:
    explicit OutsideLock (const juce::File& file)
    {
        EXPECT_TRUE (holder.start (juce::StringArray { "sqlite3", file.getFullPathName(), ".timeout 60000", "BEGIN EXCLUSIVE;",
                                                       ".shell sleep 600" }));
        held = waitUntil ([&]
        {
            // The sqlite3 program does not wait for a lock unless told to.
            const auto run = runExternalTool ({ "sqlite3", file.getFullPathName(), "SELECT count(*) FROM sqlite_master;" },
                                              juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);
            return run.output.contains ("locked");
        });
        EXPECT_TRUE (held) << "sqlite3 never took the lock of " << file.getFullPathName();
    }

    ~OutsideLock()  { release(); }

    /** Ends the holder, once: a process already reaped is never signalled. */
    void release()
    {
        if (released.exchange (true))
            return;
        holder.kill();
        holder.waitForProcessToFinish (10000);
    }

    bool held = false;

private:
    juce::ChildProcess holder;
    std::atomic<bool> released { false };
    JUCE_DECLARE_NON_COPYABLE (OutsideLock)
};
}
