#pragma once

#include "scanning/dialogs/QLNaturalOrder.h"

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

#include <functional>
#include <map>
#include <memory>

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
    using RecordMap = std::map<juce::String, Record, NaturalLess>;
    using Handle = std::shared_ptr<QLScannerCollector>;

    /** A collector whose release action runs on whichever thread drops the last handle. */
    static Handle makeShared (std::function<void (const RecordMap&)> onRelease);

    /** Adds the record, replacing an existing entry of the same path. */
    void add (const juce::String& path, Record record);
    int count() const;
    /** A copy of the map, taken under the lock. */
    RecordMap records() const;

private:
    QLScannerCollector() = default;

    mutable juce::CriticalSection lock;
    RecordMap entries;
};
