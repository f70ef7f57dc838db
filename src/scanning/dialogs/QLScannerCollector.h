#pragma once

#include "scanning/dialogs/QLNaturalOrder.h"

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

class QLCFDictionary;

/** The records of one producer unit of an import run (one folder of a file scan, the list of
    chosen files, one playlist, one text file), keyed by full path in natural order.

    The producer and every scan job of the unit share one handle (makeShared); when the last
    holder lets go, the release action receives the records (the dialog hands them to its
    database adder as one batch) and the collector goes. Jobs add from pool threads. */
class QLScannerCollector
{
public:
    using Record = boost::shared_ptr<QLCFDictionary>;
    /** A record and the library path it must not be found under in the library already: the
        duplicate test, which the database adder makes just before it writes the record (empty:
        no test). */
    struct Entry
    {
        Record record;
        juce::String libraryPath;
    };
    using RecordMap = std::map<juce::String, Entry, NaturalLess>;
    using Handle = std::shared_ptr<QLScannerCollector>;

    /** A collector whose release action runs on whichever thread drops the last handle. */
    static Handle makeShared (std::function<void (const RecordMap&)> onRelease);

    /** Adds the record, replacing an existing entry of the same path. */
    void add (const juce::String& path, Record record, const juce::String& libraryPath = {});
    int count() const;
    /** A copy of the map, taken under the lock. */
    RecordMap records() const;

private:
    QLScannerCollector() = default;

    mutable std::mutex lock;
    // In the order added: the map's natural order is made once, when the records are taken,
    // rather than under the lock that every job of the unit queues for.
    std::vector<std::pair<juce::String, Entry>> added;
};
