#include "scanning/background/QLAudioScannerThreadPoolJob.h"

#include "database/controller/QLDatabaseController.h"
#include "foundation/formats/QLBsonConversion.h"
#include "foundation/values/QLCFDictionary.h"
#include "scanning/background/QLAbstractScannerThread.h"
#include "scanning/background/QLScannerDBStorage.h"
#include "scanning/gateway/QLAudioScanner.h"
#include "widgets/native/QLPathComponents.h"

#include <condition_variable>
#include <mutex>
#include <unordered_map>

namespace
{
// At most this many jobs ask the library for their folder at once; the others wait here, asleep.
// The look-ups are serialised by the controller's lock in any case, and with a whole pool queued
// on that lock each hand-over waits for a sleeping thread to be scheduled again, which on a busy
// machine took several times as long as the look-up itself.
class FolderLookupGate
{
public:
    explicit FolderLookupGate (int slotsToUse) : slots (slotsToUse) {}

    /** Holds one slot from construction to destruction. */
    struct Pass
    {
        explicit Pass (FolderLookupGate& g) : gate (g)   { gate.enter(); }
        ~Pass()                                          { gate.leave(); }
        FolderLookupGate& gate;
    };

private:
    void enter()
    {
        std::unique_lock<std::mutex> hold (lock);
        free.wait (hold, [this] { return slots > 0; });
        --slots;
    }

    void leave()
    {
        {
            const std::lock_guard<std::mutex> hold (lock);
            ++slots;
        }
        free.notify_one();
    }

    std::mutex lock;
    std::condition_variable free;
    int slots;
};

FolderLookupGate& folderLookupGate()
{
    // Four: the stored dates are parsed inside the gate, after the controller's lock is left,
    // and a rescan of unchanged folders ran fastest with three to six (one, or the whole pool,
    // took twice as long).
    static FolderLookupGate gate (4);
    return gate;
}
}

QLAudioScannerThreadPoolJob::QLAudioScannerThreadPoolJob (FileMap fileMap)
    : juce::ThreadPoolJob ("scannerJob"), files (std::move (fileMap))
{
}

bool QLAudioScannerThreadPoolJob::isUnchanged (juce::Time stored, juce::Time onDisk)
{
    const auto difference = std::abs ((stored - onDisk).inSeconds());
    return difference <= (double) (std::abs (onDisk.getUTCOffsetSeconds()) + 30);
}

juce::ThreadPoolJob::JobStatus QLAudioScannerThreadPoolJob::runJob()
{
    if (shouldExit())
        return jobHasFinished;

    auto* database = QLAbstractScannerThread::getDatabaseController();

    if (database == nullptr || QLScannerDBStorage::current == nullptr || files.empty())
    {
        jassertfalse;
        return jobHasFinished;
    }

    // A store that took no more rows ends the scan: no file is read for nothing.
    if (QLScannerDBStorage::current->hasFailed())
        return jobHasFinished;

    const juce::File firstFile (files.begin()->first);
    const auto folderPath = getPathComponents (firstFile.getParentDirectory());
    const auto known = [&]
    {
        const FolderLookupGate::Pass pass (folderLookupGate());
        return database->getFilesInFolder (folderPath);
    }();

    // Looked up by hash: the ordered map compares whole paths that differ only at their ends,
    // character by character, several times per file. The flag notes the file as present.
    std::unordered_map<juce::String, std::pair<const QLDatabaseController::FolderListing::mapped_type*, bool>> byPath;
    byPath.reserve (known.size());
    for (auto& [filePath, entry] : known)
        byPath.emplace (filePath, std::make_pair (&entry, false));

    const auto folderPrefix = folderPath + "/";

    for (auto& [path, modified] : files)
    {
        // Every path of the map came from a juce::File of this folder, already in its plain form.
        const auto file = juce::File::createFileWithoutCheckingPath (path);
        const auto filePath = folderPrefix + file.getFileName();
        juce::int64 existingRecID = -1;

        if (auto found = byPath.find (filePath); found != byPath.end())
        {
            found->second.second = true;
            existingRecID = found->second.first->first;
            const auto stored = found->second.first->second;

            if (stored == modified)
            {
                if (shouldExit())
                    return jobHasFinished;

                continue;
            }

            if (isUnchanged (stored, modified))
                continue;
        }

        QLAudioScanner scanner (file);

        if (! scanner.isValid())
        {
            juce::Logger::writeToLog ("Invalid File:" + path);
        }
        else if (auto record = scanner.getMetadata())
        {
            boost::shared_ptr<juce::MemoryBlock> bson (cfDictionaryToBson (*record).release());
            if (! QLScannerDBStorage::addScanRecord (file, bson, record->getString ("_PersistentUMID", {}), existingRecID))
                return jobHasFinished;   // and no deletions: the list of present files is incomplete
        }

        // A stopped scan reports no deletions: its list of present files is incomplete.
        if (shouldExit())
            return jobHasFinished;
    }

    for (auto& [filePath, entry] : known)
        if (! byPath.at (filePath).second)
            if (! QLScannerDBStorage::addDeletedFile (filePath, entry.first))
                break;

    return jobHasFinished;
}
