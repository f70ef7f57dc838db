#include "scanning/dialogs/QLScannerCollector.h"

#include "foundation/values/QLCFDictionary.h"

QLScannerCollector::Handle QLScannerCollector::makeShared (std::function<void (const RecordMap&)> onRelease)
{
    return Handle (new QLScannerCollector(), [onRelease] (QLScannerCollector* collector)
    {
        // Called also when nothing was collected, so that whoever waits for the unit learns
        // that it is done.
        const auto records = collector->records();
        if (onRelease)
            onRelease (records);
        delete collector;
    });
}

void QLScannerCollector::add (const juce::String& path, Record record)
{
    const juce::ScopedLock sl (lock);
    entries[path] = record;
}

int QLScannerCollector::count() const
{
    const juce::ScopedLock sl (lock);
    return (int) entries.size();
}

QLScannerCollector::RecordMap QLScannerCollector::records() const
{
    const juce::ScopedLock sl (lock);
    return entries;
}
