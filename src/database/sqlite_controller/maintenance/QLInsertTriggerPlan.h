#pragma once

#include "QLJuce.h"

class QLSQLite;

/** What the triggers of a library file do when a record is inserted, as far as the record writer
    can do the same work itself and insert the row with the triggers suspended.

    An insert that fires a trigger writing the full-text index makes SQLite copy every page it
    touches into a statement journal (64 KiB each in a library) and flush the index's pending
    terms as a new segment, once per record. Without triggers a one-row insert needs neither, and
    the index gathers the terms of many records into one segment. That is only the same write
    when every trigger that would fire is one this program makes, so the plan is usable only
    then: the full-text triggers of the current index (ft_bu, ft_bd, ft_au, ft_ad) and this
    connection's change-log triggers, in exactly the text the program writes. Any other trigger
    on the records, such as one another program added, leaves the plan unusable and the writer
    inserts with the triggers on.

    Read by the record writer under the controller lock when it suspends the triggers; valid for
    as long as they stay suspended, since any schema change switches them back on. */
class QLInsertTriggerPlan
{
public:
    /** Reads the triggers of the connection's main and temporary schema. fullTextColumns are the
        columns of the current full-text index, in its order. */
    static QLInsertTriggerPlan read (QLSQLite& db, const juce::String& tablePrefix, const juce::StringArray& fullTextColumns);

    /** True when the writer may insert a record without triggers and do their work itself. */
    bool isUsable() const noexcept                   { return usable; }

    /** The statement that indexes the new record ?1 as ft_ad would; empty without an index. */
    const juce::String& getFullTextInsert() const noexcept { return fullTextInsert; }
    /** The statement that logs the new record ?1 as the change-log trigger would; empty without. */
    const juce::String& getChangeLogInsert() const noexcept { return changeLogInsert; }
    /** The statement that takes back the row ?1 when the work after its insert fails. */
    const juce::String& getRowRemoval() const noexcept    { return rowRemoval; }

    /** True when the tag and tag-link tables carry no trigger, so that their writes may run while
        the triggers are suspended. */
    bool tagTablesAreTriggerFree() const noexcept    { return tagsTriggerFree; }

    /** The text SQLite keeps for a trigger made by this CREATE statement: "CREATE TRIGGER " and
        the name on, without TEMP, IF NOT EXISTS and the final semicolon. */
    static juce::String storedTriggerText (const juce::String& createStatement);

private:
    bool usable = false;
    bool tagsTriggerFree = false;
    juce::String fullTextInsert, changeLogInsert, rowRemoval;
};
