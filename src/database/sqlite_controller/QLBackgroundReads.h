#pragma once

#include "QLJuce.h"

#include <atomic>
#include <deque>
#include <functional>
#include <memory>

class QLSQLite;

/** Reads of one library file on a connection and a thread of their own, for what grows with the
    library and need not hold up the program (the folder list, the record count): the caller
    goes on at once and hears the answer on the reading thread.

    A read is a series of short steps. Every step holds the process-wide SQLite lock from its
    start to its end and leaves no statement of this connection active, so between steps the
    connection holds no read of the file: another connection's write (a schema change just after
    opening, a scan's transaction) never finds the file busy because of it, and the message
    thread waits at most one step for the lock. Reads run in the order they were added. Ending
    the object drops the reads not yet started, lets the step under way finish and waits for the
    thread; the finished callbacks of dropped reads are not called. */
class QLBackgroundReads : private juce::Thread
{
public:
    /** One step of a read, given the reading connection: true while the read has more steps. A
        step that fails answers false and leaves its outcome for its finished callback to give. */
    using Step = std::function<bool (QLSQLite&)>;

    /** How the reading thread shares the processors with the program's other threads. */
    enum class Pace
    {
        normal,
        /** At the lowest priority a thread can take without privileges, on a connection whose
            page reads wait while one of the program's searches runs (QLSQLite::openYielding):
            for reads nobody waits for (the whole-file check), which then cost a search made
            meanwhile neither processor time nor the file, only what the machine leaves over. */
        leftover
    };

    explicit QLBackgroundReads (const juce::File& libraryFile, Pace pace = Pace::normal);
    ~QLBackgroundReads() override;

    /** Queues a read: its steps run on the reading thread until one answers false, then
        finished is called there, with no SQLite lock held. */
    void add (Step step, std::function<void()> finished);

    /** For a step that reads long without the program's calls waiting for it: runs the work with
        the SQLite lock given up, then takes the lock back as the step had it. The work may use
        only this connection's own handle (taken beforehand), raw, and must end soon once
        juce::Thread::currentThreadShouldExit() says so: the owner may end the reads while it
        holds the SQLite lock itself. False when the reads are ending before the lock came back;
        the step then makes no further SQLite call and answers false. */
    static bool outsideTheLock (const std::function<void()>& work);

    /** The file the reads are of. */
    const juce::File& getFile() const noexcept { return file; }

    /** While one lives, the reading thread starts no step (the step under way ends as it would):
        a caller about to make many SQLite calls of its own then waits for no step between two of
        them, as it would each time it let the SQLite lock go while the thread waits for it. Held
        only for the length of one operation. */
    class Hold
    {
    public:
        explicit Hold (QLBackgroundReads* reads);
        ~Hold();

    private:
        QLBackgroundReads* reads;

        JUCE_DECLARE_NON_COPYABLE (Hold)
    };

private:
    struct Read
    {
        Step step;
        std::function<void()> finished;
    };

    void run() override;
    bool openConnection();
    /** Takes the SQLite lock once, unless the thread is told to end first (false then). */
    bool lockUnlessEnding();

    const juce::File file;
    const Pace pace;
    std::unique_ptr<QLSQLite> connection;
    juce::CriticalSection queueLock;
    std::deque<Read> queue;
    juce::WaitableEvent queued;
    std::atomic<int> holds { 0 };
    juce::WaitableEvent released;

    JUCE_DECLARE_NON_COPYABLE (QLBackgroundReads)
};
