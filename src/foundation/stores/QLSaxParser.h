#pragma once

#include "foundation/stores/QLITunesLibraryReader.h"

#include <memory>

class QLSQLite;

/** Streams an iTunes library file through QLITunesLibraryReader into a scratch SQLite file,
    itunes.sqlite in the support folder, from which the iTunes scanner dialog imports, behind a
    progress window. */
class QLSaxParser : public juce::ThreadWithProgressWindow
{
public:
    /** The scratch file is deleted when the parser is made and when it is destroyed. */
    explicit QLSaxParser (const juce::File& scratchDatabase = defaultScratchDatabase());
    ~QLSaxParser() override;

    static juce::File defaultScratchDatabase();

    /** Not while the thread runs or a stream is set; a missing file leaves the parser without input. */
    void setInputFile (const juce::File& file);
    void run() override;

    boost::shared_ptr<std::vector<PlayListEntry>> getPlaylists();
    /** The scratch database, for reading the tracks once the thread has finished; null when it could
        not be opened. It is opened with the bulk-load pragmas, so other connections cannot read it. */
    QLSQLite* getDatabase() const noexcept  { return database.get(); }

private:
    juce::File databaseFile;
    std::unique_ptr<QLSQLite> database;
    std::unique_ptr<QLITunesLibraryReader> reader;
    std::unique_ptr<juce::InputStream> input;
    juce::String inputPath;
};
