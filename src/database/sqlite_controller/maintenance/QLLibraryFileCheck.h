#pragma once

#include "QLJuce.h"

#include "database/sqlite_controller/QLBackgroundReads.h"

class QLSQLite;

/** The checks a library file passes before the controller uses it, and the words the user gets
    when it is damaged. Opening must stay quick whatever the library holds (a whole integrity
    check reads every page), so it reads the header, the schema and each table's first page;
    damage found later, by any read, is reported through the connection's damage handler. None
    of the checks writes to the file. */
namespace QLLibraryFileCheck
{
/** Why the file cannot be opened as a library before SQLite is asked (an empty file, or one that
    does not begin as an SQLite database does); empty when it may be opened. */
juce::String checkHeader (const juce::File& file);

/** Why the file's size shows it cut short (not a whole number of pages, or fewer pages than its
    header counts, minding a -wal file that may hold the rest); empty when it may be whole. Reads
    only the header. */
juce::String checkSize (const juce::File& file);

/** Why the open connection is no library of this program that can be used (the schema or a
    table's first page unreadable, or no record table `<prefix>metadata`); empty when it is one.
    A read that fails only because another program holds the file locked gives inUseText. */
juce::String checkSchema (QLSQLite& database, const juce::File& file, const juce::String& tablePrefix);

/** What the user is told of a library file another program holds locked past the wait at
    opening: it is in use, not damaged, and opens once the lock goes (the opening offers Retry). */
juce::String inUseText (const juce::File& file);
/** Whether a refusal of the opening is inUseText's, which a Retry may overcome. */
bool isInUseText (const juce::String& text);

/** What the user is told of a library file SQLite finds damaged, with what to do about it. */
juce::String damagedText (const juce::File& file, const juce::String& sqliteMessage);

/** Makes the connection tell the user when any later read finds the file damaged: once per file
    until the file opens cleanly again, whichever connection finds it. */
void reportDamageOf (QLSQLite& database, const juce::File& file);

/** Tells the user of the file's damage as reportDamageOf does: once per file until it opens cleanly. */
void reportDamage (const juce::File& file, const juce::String& message);

/** SQLite's check of every table of the file, as background read steps (one table a step),
    started after the library has opened: damage it finds is told once, as any read's is.
    A table's check runs without the program's SQLite lock (QLBackgroundReads::outsideTheLock):
    it only reads, on a connection of its own, and SQLite's own file locks keep it and the
    program's other connections apart, so a search made meanwhile does not wait for it. It lets
    go of the file (and checks the table again later) as soon as one of the program's writes
    waits for it, and ends at once when its reads are ended. On reads of Pace::leftover it stays
    where it stands while one of the program's searches runs (SQLiteYieldingReads). */
QLBackgroundReads::Step wholeFileCheck (const juce::File& file);

/** Called, for tests, on the checking thread each time a table's check is under way, without
    the SQLite lock, with the table's name and whether this check of it (a first, or one begun
    again after a write) has just begun; null for none. */
void setWholeFileCheckObserver (std::function<void (const juce::String& table, bool beginning)> observer);

/** How many whole-file checks have come to their last step in this process (the file found
    whole, its damage told, or the check given up): once the count has passed a check, all it
    tells has been told. A check whose reads are ended between two steps is not counted. */
int wholeFileChecksEnded();
}
