#pragma once

#include "QLJuce.h"

/** Reads of a file that give way to the program's searches: a connection opened through
    QLSQLite::openYielding reads its pages through a file layer of SQLite's (a VFS over the
    system's own) whose every page read first waits while a search of the process is under way
    (a Search lives), so that a long read nobody waits for (the whole-file check of a library,
    which reads every page of the file, inside one SQLite call per table) takes neither processor
    time, memory bandwidth nor the disk from a search made meanwhile, and goes on where it stood
    once the search has run.

    A read waits only outside the process-wide SQLite lock (one that holds it would hold up the
    search in turn), at most maxWaitMs at a time, and not once its thread is told to end or one of
    the program's calls has waited for a file within the last writerWaitMs (a write: the reader
    must go on to the point where it lets go of the file). */
namespace SQLiteYieldingReads
{
/** The name the file layer is registered under (registered at the first call). */
const char* layerName();

/** While one lives, the reads of yielding connections wait (see above). Made on the stack by a
    search for the length of its run; any number may live at once, on any threads. */
class Search
{
public:
    Search() noexcept;
    ~Search() noexcept;

    JUCE_DECLARE_NON_COPYABLE (Search)
};

/** True while a Search lives. */
bool isSearchUnderWay() noexcept;

/** Waits while a search is under way, as a yielding connection's page read does (see above);
    for a reader's own looks between reads (SQLite's progress handler). True when it waited. */
bool waitWhileSearching();

/** How many waits of yielding reads have begun in this process, for tests. */
int waitsBegun() noexcept;

/** The longest a read waits at a time, and how recent a busy wait of the program makes it go on. */
constexpr int maxWaitMs = 3000;
constexpr juce::uint32 writerWaitMs = 50;
}
