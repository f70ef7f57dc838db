#include "scanning/dialogs/QLScannerCollector.h"

#include "foundation/values/QLCFDictionary.h"

QLScannerCollector::Handle QLScannerCollector::makeShared (std::function<void (RecordMap&&)> onRelease,
                                                          std::function<void (RecordMap&&)> onPart)
{
    auto* made = new QLScannerCollector();
    made->partAction = std::move (onPart);
    return Handle (made, [onRelease] (QLScannerCollector* collector)
    {
        // Called also when nothing was collected, so that whoever waits for the unit learns
        // that it is done.
        auto records = collector->records();
        if (onRelease)
            onRelease (std::move (records));
        delete collector;
    });
}

void QLScannerCollector::add (const juce::String& path, Record record, const juce::String& libraryPath, std::shared_ptr<void> prepared)
{
    const std::lock_guard<QLBriefLock> sl (lock);
    if (partAction && waiting.count (path) != 0)
    {
        arrived[path] = Entry { std::move (record), libraryPath, std::move (prepared) };
        advance();
        return;
    }
    added.emplace_back (path, Entry { std::move (record), libraryPath, std::move (prepared) });
}

void QLScannerCollector::expect (const juce::String& path)
{
    const std::lock_guard<QLBriefLock> sl (lock);
    if (partAction && waiting.insert (path).second)
        expected.push_back (path);
}

void QLScannerCollector::settle (const juce::String& path)
{
    const std::lock_guard<QLBriefLock> sl (lock);
    if (waiting.count (path) != 0 && arrived.count (path) == 0)
    {
        settledEmpty.insert (path);
        advance();
    }
}

void QLScannerCollector::advance()
{
    while (! expected.empty())
    {
        const auto& front = expected.front();
        if (const auto found = arrived.find (front); found != arrived.end())
        {
            // The expected paths leave in their order: each goes at the part's end.
            part.emplace_hint (part.end(), front, std::move (found->second));
            arrived.erase (found);
        }
        else if (settledEmpty.erase (front) == 0)
        {
            break;
        }
        waiting.erase (front);
        expected.pop_front();
    }
    if (part.size() >= partSize)
        partAction (std::exchange (part, {}));
}

int QLScannerCollector::count() const
{
    return (int) records().size();
}

QLScannerCollector::RecordMap QLScannerCollector::records() const
{
    std::vector<std::pair<juce::String, Entry>> copy;
    RecordMap map;
    {
        const std::lock_guard<QLBriefLock> sl (lock);
        copy = added;
        // What has not left in a part yet: the part being filled and every record whose turn
        // has not come.
        map = part;
        for (auto& entry : arrived)
            map[entry.first] = entry.second;
    }
    for (auto& entry : copy)
        map[entry.first] = entry.second;   // a path added again replaces its earlier record
    return map;
}
