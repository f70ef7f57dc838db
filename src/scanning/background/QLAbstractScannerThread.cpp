#include "scanning/background/QLAbstractScannerThread.h"

#include "app/preferences/QLApplication.h"

#include <boost/make_shared.hpp>

std::atomic<QLDatabaseController*> QLAbstractScannerThread::databaseController { nullptr };

QLAbstractScannerThread::QLAbstractScannerThread (const juce::String& databaseIdentifier, SharedStrings orphans)
    : juce::Thread ("audioscanner"),
      orphanFolders (orphans != nullptr ? orphans : boost::make_shared<juce::StringArray>())
{
    auto app = QLApplication::getInstance();
    progress = std::make_shared<ScannerProgress> (app->temp.getOrCreateChildWithName ("scannernote", nullptr));
    storage = std::make_unique<QLScannerDBStorage> (databaseIdentifier, app->getSupportFolder().getChildFile ("Monitor"));
    QLScannerDBStorage::current = storage.get();
}

QLAbstractScannerThread::~QLAbstractScannerThread()
{
    stopTimer();
    // The subclass has stopped the thread and its jobs; the storage goes last and takes its file.
    progress.reset();
    storage.reset();
}

void QLAbstractScannerThread::setDatabaseController (QLDatabaseController* controller) noexcept
{
    databaseController.store (controller);
}

QLDatabaseController* QLAbstractScannerThread::getDatabaseController() noexcept
{
    return databaseController.load();
}

void QLAbstractScannerThread::start (juce::RelativeTime delay)
{
    juce::Logger::writeToLog ("Starting Scanner Monitor");
    startAtMs = juce::Time::getMillisecondCounterHiRes() + delay.inMilliseconds();
    // Priority 9 of the old 0 to 10 scale.
    startThread (juce::Thread::Priority::high);
}

juce::ValueTree QLAbstractScannerThread::getFolderTree()
{
    return storage != nullptr ? storage->getFolderTree() : juce::ValueTree();
}

void QLAbstractScannerThread::getRecordsUnder (SharedStrings prefixes, QLScannerDBStorage::RecordCallback callback)
{
    if (storage != nullptr)
        storage->getRecordsUnder (prefixes, callback);

    callback.clear();
}

juce::ValueTree QLAbstractScannerThread::skipSingleChildLevels (juce::ValueTree tree)
{
    // A level that holds scanned files of its own is kept even with one sub-folder: skipping it
    // would leave its files out of everything the results panel can tick.
    while (tree.getNumChildren() == 1 && ! (bool) tree.getProperty ("hasFiles", false))
        tree = tree.getChild (0);

    return tree;
}

void QLAbstractScannerThread::postProgress (void (ScannerProgress::*change)())
{
    std::weak_ptr<ScannerProgress> weak = progress;

    juce::MessageManager::callAsync ([weak, change]
    {
        if (auto shown = weak.lock())
            ((*shown).*change)();
    });
}

bool QLAbstractScannerThread::waitUntil (const std::function<bool()>& predicate)
{
    // Short sleeps rather than a spin: nothing signals these moments, and 20 ms is well inside
    // what anyone watching the indicator can see.
    while (! threadShouldExit())
    {
        if (predicate())
            return true;

        wait (20);
    }

    return false;
}
