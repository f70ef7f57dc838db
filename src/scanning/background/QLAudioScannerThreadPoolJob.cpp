#include "scanning/background/QLAudioScannerThreadPoolJob.h"

#include "database/controller/QLDatabaseController.h"
#include "foundation/formats/QLBsonConversion.h"
#include "foundation/values/QLCFDictionary.h"
#include "scanning/background/QLAbstractScannerThread.h"
#include "scanning/background/QLScannerDBStorage.h"
#include "scanning/services/QLAudioScanner.h"
#include "widgets/services/QLPathComponents.h"

#include <set>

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

    const juce::File firstFile (files.begin()->first);
    const auto folderPath = getPathComponents (firstFile.getParentDirectory());
    const auto known = database->getFilesInFolder (folderPath);
    std::set<juce::String> present;

    for (auto& [path, modified] : files)
    {
        const juce::File file (path);
        const auto filePath = folderPath + "/" + file.getFileName();
        juce::int64 existingRecID = -1;

        if (auto found = known.find (filePath); found != known.end())
        {
            present.insert (filePath);
            existingRecID = found->second.first;
            const auto stored = found->second.second;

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
            QLScannerDBStorage::addScanRecord (file, bson, record->getString ("_PersistentUMID", {}), existingRecID);
        }

        // A stopped scan reports no deletions: its list of present files is incomplete.
        if (shouldExit())
            return jobHasFinished;
    }

    for (auto& [filePath, entry] : known)
        if (present.count (filePath) == 0)
            QLScannerDBStorage::addDeletedFile (filePath, entry.first);

    return jobHasFinished;
}
