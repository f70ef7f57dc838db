#pragma once

#include "scanning/dialogs/QLNaturalOrder.h"

#include "QLJuce.h"
#include "platform/threads/QLBriefLock.h"

#include <boost/shared_ptr.hpp>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <deque>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class QLCFDictionary;

/** The records of one producer unit of an import run (one folder of a file scan, the list of
    chosen files, one playlist, one text file), keyed by full path in natural order.

    The producer and every scan job of the unit share one handle (makeShared); when the last
    holder lets go, the release action receives the records (the dialog hands them to its
    database adder as one batch) and the collector goes. Jobs add from pool threads.

    A producer that queues its files in natural order may say so, path by path (expect): the
    records then leave in parts, in that order, as soon as every path before them has its record
    or has been settled without one, so that a folder of any size holds only the records of the
    files being read, not those of the whole folder. */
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
        /** What the library made of the record on the job's thread (see prepareNewRecord). */
        std::shared_ptr<void> prepared;
    };
    using RecordMap = std::map<juce::String, Entry, NaturalLess>;
    using Handle = std::shared_ptr<QLScannerCollector>;

    /** A collector whose release action runs on whichever thread drops the last handle; a part
        action, when given, receives the parts of the expected paths as they complete (on the
        thread that completes them, under the collector's lock, so parts leave in order). Both
        take what they receive: a part is handed on, not copied, while the unit's jobs queue for
        the lock. */
    static Handle makeShared (std::function<void (RecordMap&&)> onRelease,
                              std::function<void (RecordMap&&)> onPart = {});

    /** The next path the producer queues, in natural order after the previous ones. */
    void expect (const juce::String& path);
    /** The path will give no record (a file that cannot be read, a job that never ran); nothing
        for a path that has one or is not expected. */
    void settle (const juce::String& path);

    /** Adds the record, replacing an existing entry of the same path. */
    void add (const juce::String& path, Record record, const juce::String& libraryPath = {}, std::shared_ptr<void> prepared = {});
    int count() const;
    /** A copy of the map, taken under the lock. */
    RecordMap records() const;

    /** Records of expected paths are handed on in parts of this many. */
    static constexpr size_t partSize = 64;

private:
    QLScannerCollector() = default;
    /** Moves the settled paths at the front of the expected ones into the part, and hands the
        part on once it is full (under the lock). */
    void advance();

    /** A path hashed by its UTF-8 bytes, several at a time: juce::String's own hash decodes it
        character by character, and each file's path is hashed several times under the lock. */
    struct PathHash
    {
        size_t operator() (const juce::String& path) const noexcept
        {
            return std::hash<std::string_view>() (std::string_view (path.toRawUTF8(), path.getNumBytesAsUTF8()));
        }
    };

    mutable QLBriefLock lock;
    std::function<void (RecordMap&&)> partAction;
    std::deque<juce::String> expected;   // in natural order, not yet handed on
    std::unordered_set<juce::String, PathHash> waiting;      // the same paths, to look up
    std::unordered_map<juce::String, Entry, PathHash> arrived;
    std::unordered_set<juce::String, PathHash> settledEmpty;
    RecordMap part;
    // In the order added: the map's natural order is made once, when the records are taken,
    // rather than under the lock that every job of the unit queues for.
    std::vector<std::pair<juce::String, Entry>> added;
};
