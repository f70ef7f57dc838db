#pragma once

#include "QLJuce.h"

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

/**
    Items that many threads hand in to be written to the server together. The first thread to
    find nobody writing writes every item queued, a batch at a time, until none is left; the
    others sleep until theirs is written. Each batch then costs one turn under the mysql lock
    however many threads queued into it, where a thread waiting its own turn on that lock would
    keep it busy with every hand-over.

    The waiting uses a mutex and condition of its own; the writer holds the lock given (the mysql
    lock) for as long as it writes, and only a thread that finds nobody writing asks for it. A
    thread that holds that lock already therefore never waits on another writer (which would
    need it): it finds nobody writing and writes itself.
*/
template <typename Item>
class QLSharedWrites
{
public:
    using Batch = std::vector<std::shared_ptr<Item>>;

    explicit QLSharedWrites (size_t itemsPerBatch) : batchLimit (itemsPerBatch > 0 ? itemsPerBatch : 1) {}

    /** Queues the item and returns once a write has taken it (this thread's or another's). The
        writer holds writersLock, the same lock on every call, while it writes. */
    void submit (std::shared_ptr<Item> item, juce::CriticalSection& writersLock, const std::function<void (Batch&)>& write)
    {
        add (std::move (item), writersLock, write, true);
    }

    /** Queues the item and returns at once when another thread is writing, which then writes it
        too; otherwise writes the queue as submit does. While four batches wait already (a server
        slower than the threads that feed it), waits for the write as submit does, so that what
        is queued stays bounded. */
    void hand (std::shared_ptr<Item> item, juce::CriticalSection& writersLock, const std::function<void (Batch&)>& write)
    {
        add (std::move (item), writersLock, write, false);
    }

private:
    void add (std::shared_ptr<Item> item, juce::CriticalSection& writersLock, const std::function<void (Batch&)>& write, bool waitForWrite)
    {
        auto entry = std::make_shared<Entry>();
        entry->item = std::move (item);

        std::unique_lock<std::mutex> held (mutex);
        queue.push_back (entry);

        while (! entry->written)
        {
            // A writer takes everything queued before it stops writing.
            if (writing)
            {
                if (! waitForWrite && queue.size() <= 4 * batchLimit)
                    return;
                written.wait (held);
                continue;
            }

            held.unlock();
            const juce::ScopedLock writer (writersLock);
            held.lock();

            // Nobody else writes while this thread holds the lock; the item may have been
            // written while it waited for it.
            if (entry->written)
                break;

            writing = true;
            for (;;)
            {
                if (queue.empty())
                {
                    writing = false;
                    break;
                }

                const auto taken = std::min (queue.size(), batchLimit);
                std::vector<std::shared_ptr<Entry>> entries (queue.begin(), queue.begin() + (std::ptrdiff_t) taken);
                queue.erase (queue.begin(), queue.begin() + (std::ptrdiff_t) taken);
                held.unlock();

                Batch batch;
                for (const auto& e : entries)
                    batch.push_back (e->item);
                write (batch);

                held.lock();
                for (const auto& e : entries)
                    e->written = true;
                written.notify_all();
            }
        }
    }

    struct Entry
    {
        std::shared_ptr<Item> item;
        bool written = false;
    };

    const size_t batchLimit;
    std::mutex mutex;
    std::condition_variable written;
    bool writing = false;
    std::vector<std::shared_ptr<Entry>> queue;
};
