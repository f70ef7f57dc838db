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

void QLScannerCollector::add (const juce::String& path, Record record, const juce::String& libraryPath)
{
    const std::lock_guard<std::mutex> sl (lock);
    added.emplace_back (path, Entry { record, libraryPath });
}

int QLScannerCollector::count() const
{
    return (int) records().size();
}

QLScannerCollector::RecordMap QLScannerCollector::records() const
{
    std::vector<std::pair<juce::String, Entry>> copy;
    {
        const std::lock_guard<std::mutex> sl (lock);
        copy = added;
    }
    RecordMap map;
    for (auto& entry : copy)
        map[entry.first] = entry.second;   // a path added again replaces its earlier record
    return map;
}
