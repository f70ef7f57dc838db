#pragma once

#include "database/sqlite/SQLiteValues.h"
#include "scanning/dialogs/QLScannerDialog.h"

class QLCFDictionary;
class QLSQLite;
class SQLiteStatement;

/** The import of one iTunes playlist: the tracks of the playlist, read from the iTunes library
    that the iTunes XML reader copied into an SQLite file, are scanned with their title, artist,
    genre and the like as the record's values, and the playlist's name as their Show. The library
    file outlives the dialog; the producer only reads it. */
class QLITunesScannerDialog : public QLScannerDialog
{
public:
    QLITunesScannerDialog (QLDatabaseController* database, QLSQLite* itunesLibrary, const juce::String& playlistID,
                           const juce::String& playlistName, bool logScans);
    ~QLITunesScannerDialog() override;

    void run() override;

    /** The local path of an iTunes Location (a file URL); empty when it has no local form. */
    static juce::String localPathForLocation (const juce::String& location);

    /** The tracks of the playlist as the run reads them, executed and ready for their rows; null
        when the id is not a decimal number or the playlist lists no track of the library. */
    static boost::shared_ptr<SQLiteStatement> selectPlaylistTracks (QLSQLite& library, const juce::String& playlistID);

    /** One row of that selection: its Location, the existing file it names and, for that file,
        the record of the track's values with the playlist's name as its Show. Reads no database. */
    struct Track
    {
        juce::String location;
        /** Null when the Location names no existing file. */
        boost::shared_ptr<QLCFDictionary> record;
        juce::File file;
    };
    static Track readTrack (const SQLiteRow& row, const juce::String& playlistName);

    /** At most this many jobs wait in the pool while the producer queues a playlist. */
    static constexpr int maxQueuedJobs = 5000;

private:
    QLSQLite* itunesLibrary;
    juce::String playlistID;
    juce::String playlistName;
};
