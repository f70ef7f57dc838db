#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

class QLSQLite;
class SQLiteStatement;

/** Walks a folder of pictures before a metadata text with a CoverArt column is imported, and keeps
    every PNG and JPEG by its lower-case file name (without extension) in artwork.sqlite, so the
    import can find pictures by name. Rows accumulate over scans; a name already stored is skipped. */
class QLArtworkScanner : public juce::ThreadWithProgressWindow
{
public:
    explicit QLArtworkScanner (const juce::File& folder, const juce::File& store = defaultStore());
    ~QLArtworkScanner() override;

    static juce::File defaultStore();

    void run() override;
    void scanFolder (const juce::File& directory);
    boost::shared_ptr<juce::MemoryBlock> lookupPicture (const juce::String& fileName);

private:
    std::unique_ptr<QLSQLite> connection;
    boost::shared_ptr<SQLiteStatement> insertStatement, selectStatement;
    juce::File folder;
    juce::String lastName;
    boost::shared_ptr<juce::MemoryBlock> lastPicture;
};
