/*
 * Feeds one playlist's tracks to the scan pool from a thread of its own. run selects the
 * playlist's rows, readTrack turns each into a file and a record of preset values, and a job is
 * queued for each file found, while a track without one is reported as a failure. The record
 * pointer carries that decision: null means nothing to scan. The column order of the select and
 * the key table in readTrack belong together and must change together.
 */
#include "scanning/itunes/QLITunesScannerDialog.h"

#include "database/sqlite/QLSQLite.h"
#include "database/sqlite/SQLiteStatement.h"
#include "database/sqlite/SQLiteValues.h"
#include "foundation/values/QLCFDictionary.h"
#include "foundation/values/QLCFURL.h"
#include "scanning/dialogs/QLScanJob.h"
#include "scanning/text/QLPreScanner.h"

#include <boost/make_shared.hpp>

namespace
{
// Shared by the count and the select so that both see the same rows; its single placeholder is
// bound as parameter 1 in each.
const char* const itunesPlaylistTracks =
    " from tracks where `Track ID` in (SELECT `Track ID` FROM playlist_links where `Playlist ID` in (?))";
}

QLITunesScannerDialog::QLITunesScannerDialog (QLDatabaseController* database, QLSQLite* library, const juce::String& id,
                                              const juce::String& name, bool logScans)
    : QLScannerDialog (database, logScans), itunesLibrary (library), playlistID (id), playlistName (name)
{
}

QLITunesScannerDialog::~QLITunesScannerDialog()
{
    // Waits without a time limit for run to end. This has to happen here, since run uses this
    // class's members, which are gone by the time the base destructor runs.
    stopThread (-1);
}

juce::String QLITunesScannerDialog::localPathForLocation (const juce::String& location)
{
    const QLCFURL url (juce::MemoryBlock (location.toRawUTF8(), location.getNumBytesAsUTF8()));
    const auto host = url.getHost();
    const auto path = url.getPOSIXPath();
    if (path.isEmpty() || ! url.toString().startsWithIgnoreCase ("file://"))
        return {};

    // A drive letter ("/C:/Users/...") or another host names a Windows location; the linker maps
    // those it knows.
    if ((host.isNotEmpty() && ! host.equalsIgnoreCase ("localhost")) || (path.length() > 2 && path[2] == ':'))
        return QLPreScanner::localPathFor (url.getFileSystemPath());
    return path;
}

boost::shared_ptr<SQLiteStatement> QLITunesScannerDialog::selectPlaylistTracks (QLSQLite& library, const juce::String& playlistID)
{
    // The id comes from the parsed library file: it reaches SQL only as a bound value, and only
    // when it is a decimal number.
    if (playlistID.isEmpty() || ! playlistID.containsOnly ("0123456789"))
        return {};

    // Counting first lets a playlist without tracks return null, which a select that merely yields
    // no rows would not show.
    auto count = library.prepare (juce::String ("select count(*)") + itunesPlaylistTracks);
    if (count == nullptr)
        return {};
    count->bind (1, (juce::int64) playlistID.getLargeIntValue());
    const auto countRow = count->executeAndFetchRow();
    if (countRow.empty() || sqliteRowGetInt (countRow, 0) <= 0)
        return {};

    auto select = library.prepare (juce::String ("select `Location`,`Name`, `Album Rating`,`Artist`,`Genre`,`Album`,`Composer`,`BPM`,`Year`,`Comments`")
                                   + itunesPlaylistTracks);
    if (select == nullptr)
        return {};
    // The statement is executed here but no row is fetched, so the caller's first fetchRow gives
    // the first track.
    select->bind (1, (juce::int64) playlistID.getLargeIntValue());
    if (select->execute().isNotEmpty())
        return {};
    return select;
}

QLITunesScannerDialog::Track QLITunesScannerDialog::readTrack (const SQLiteRow& row, const juce::String& playlistName)
{
    // Indexed by the select's column: column 4, `Genre`, is stored as "Category" and column 8,
    // `Year`, as "TrackYear". Column 0 is the location and has no key, so the loop below starts at
    // 1.
    static const char* const keys[] = { nullptr, "TrackTitle", "Rating", "Artist", "Category", "CDTitle",
                                        "Composer", "BPM", "TrackYear", "Description" };
    Track track;
    // Filled in before the early returns, so that run can name the location of a track it could
    // not find.
    track.location = sqliteRowGetString (row, 0);
    const auto path = localPathForLocation (track.location);
    if (path.isEmpty())
        return track;
    const juce::File file (path);
    if (! file.existsAsFile())
        return track;

    track.file = file;
    track.record = boost::make_shared<QLCFDictionary>();
    for (int column = 1; column < 10 && column < (int) row.size(); ++column)
        track.record->setString (sqliteRowGetString (row, column), keys[column]);
    track.record->setString (playlistName, "Show");
    return track;
}

void QLITunesScannerDialog::run()
{
    if (itunesLibrary == nullptr)
        return;
    auto select = selectPlaylistTracks (*itunesLibrary, playlistID);
    if (select == nullptr)
        return;

    // One collector is handed to all jobs of the run.
    auto collector = makeCollector();
    // An empty row marks the end of the selection; the exit request is checked before each track,
    // so a stop takes effect between rows.
    for (auto row = select->fetchRow(); ! row.empty() && ! threadShouldExit(); row = select->fetchRow())
    {
        const auto track = readTrack (row, playlistName);
        if (track.record != nullptr)
        {
            getPool().addJob (new QLScanJob (*this, track.file, track.record, true, collector), true);
        }
        else
        {
            // Written to the import log too: the log viewer opens after a run with failures, and
            // it should not open on a log that leaves them out.
            reportFailure ("Scan Failure(Unable to locate soundfile)" + track.location, true);
        }
        // Holds the producer back while the pool is full, so a long playlist does not create all
        // its jobs at once.
        waitWhilePoolHolds (maxQueuedJobs + 1, 8000);
    }
}
