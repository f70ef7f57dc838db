#pragma once

#include <boost/shared_ptr.hpp>
#include <boost/signals2.hpp>

#include "QLJuce.h"

class QLCFDictionary;

/** The change log of a library: the first base of both database controllers. The controllers
    report every record they add, replace, change, move or delete through these signals, but only
    while changeLoggingEnabled is set; slots run synchronously on the emitting thread, often with
    the controller's lock held. Nothing in the controllers sets the switch: the logger that wants
    the changes does. */
class QLDBBinLogger
{
public:
    using Record = boost::shared_ptr<QLCFDictionary>;

    QLDBBinLogger() = default;
    virtual ~QLDBBinLogger() = default;

    /** Before a record is added; a slot may answer with the id of a record to use instead. */
    boost::signals2::signal<int (Record)> aboutToAddRecord;

    /** The whole library was emptied. */
    boost::signals2::signal<void()> allRecordsDeleted;

    /** A record was deleted: its id and the metadata it had. */
    boost::signals2::signal<void (int, Record)> recordDeleted;

    /** A record's file moved: id, old path, new path. */
    boost::signals2::signal<void (int, const juce::String&, const juce::String&)> filePathChanged;

    /** A new record: its id and its metadata. */
    boost::signals2::signal<void (int, Record)> recordAdded;

    /** A record was replaced or changed: id, new metadata, previous metadata (may be empty). */
    boost::signals2::signal<void (int, Record, Record)> recordUpdated;

    /** A record that already existed was added again: its id and the metadata given. */
    boost::signals2::signal<void (int, Record)> existingRecordAdded;

    bool changeLoggingEnabled = false;

    JUCE_DECLARE_NON_COPYABLE (QLDBBinLogger)
};
