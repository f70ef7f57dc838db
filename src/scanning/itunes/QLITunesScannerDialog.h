#pragma once

#include "scanning/dialogs/QLScannerDialog.h"

class QLSQLite;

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

    /** At most this many jobs wait in the pool while the producer queues a playlist. */
    static constexpr int maxQueuedJobs = 5000;

private:
    QLSQLite* itunesLibrary;
    juce::String playlistID;
    juce::String playlistName;
};
