/*
 * Runs the library reader on a background thread against a scratch database that lives as long as
 * this object. The constructor opens the database and makes the reader, setInputFile supplies the
 * stream, and run reads it within one transaction; getPlaylists then queries the result. If the
 * database cannot be opened, run does nothing and the playlist list is empty.
 */
#include "foundation/stores/QLSaxParser.h"

#include "app/preferences/QLApplication.h"
#include "database/sqlite/QLSQLite.h"

#include <boost/make_shared.hpp>

QLSaxParser::QLSaxParser (const juce::File& scratchDatabase)
    : juce::ThreadWithProgressWindow ("Parsing iTunes XML", true, false, 10000),
      databaseFile (scratchDatabase)
{
    // Rows left from an earlier library would collide with the new ones on their primary keys.
    databaseFile.deleteFile();
    database = std::make_unique<QLSQLite>();
    if (database->open (databaseFile.getFullPathName(), false).isNotEmpty())
    {
        database.reset();
        return;
    }

    database->setBulkLoadPragmas();
    database->execute ("PRAGMA synchronous=OFF");
    reader = std::make_unique<QLITunesLibraryReader> (*database);
}

QLSaxParser::~QLSaxParser()
{
    // The order matters: the thread uses the reader, the reader holds statements of the database,
    // and an open database file cannot be deleted on every platform.
    stopThread (10000);
    reader.reset();
    database.reset();
    databaseFile.deleteFile();
}

juce::File QLSaxParser::defaultScratchDatabase()
{
    return QLApplication::getInstance()->getSupportFolder().getChildFile ("itunes.sqlite");
}

void QLSaxParser::setInputFile (const juce::File& file)
{
    jassert (! isThreadRunning());
    jassert (input == nullptr);

    if (! file.existsAsFile())
        return;

    input = file.createInputStream();
    inputPath = file.getFullPathName();
    setProgress (0.0);
}

void QLSaxParser::run()
{
    if (input == nullptr || database == nullptr || reader == nullptr)
        return;

    // A single transaction spares a commit for each insert. Cancelling also ends in
    // endTransaction, after the reader has returned.
    database->beginTransaction();
    reader->read (*input, inputPath, [this] (double fraction)
    {
        setProgress (fraction);
        return threadShouldExit();
    });
    database->endTransaction();
    setProgress (0.0);
    input.reset();
}

boost::shared_ptr<std::vector<PlayListEntry>> QLSaxParser::getPlaylists()
{
    if (database == nullptr)
        return boost::make_shared<std::vector<PlayListEntry>>();
    return QLITunesLibraryReader::readPlaylists (*database);
}
