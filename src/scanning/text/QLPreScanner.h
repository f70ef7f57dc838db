#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

#include <memory>

class QLCFDictionary;
class QLSQLite;
class SQLiteStatement;

/** Finds the sound files that the rows of a text export name. A pre-scan walks a folder tree the
    user chose and indexes every sound by its file name (lower-cased; the first file of a name
    wins) and every folder's pictures, in "import.sqlite" in the support folder, rebuilt by each
    pre-scan and left on disk afterwards; rows naming only a Filename are then found through the
    index, and the next rows of the same folder without it. Without a pre-scan, fileForRecord
    builds the path from the row alone.

    Made by the text import for one import on the message thread, run once with its modal window,
    then asked from the import's producer thread; used by one thread at a time. */
class QLPreScanner : public juce::ThreadWithProgressWindow
{
public:
    explicit QLPreScanner (const juce::File& rootFolder);
    ~QLPreScanner() override;

    void run() override;
    void scanFolder (const juce::File& folder);

    /** The file the row names, found through its FilePath, Pathname and Filename, or its Filename
        alone (beside the last file found, else through the index); empty when none. */
    juce::String findFileForRecord (boost::shared_ptr<QLCFDictionary> record);
    /** The file the row's FilePath or Pathname and Filename name, without an index. */
    static juce::String fileForRecord (boost::shared_ptr<QLCFDictionary> record);
    juce::String findFileByName (const juce::String& name);
    /** The first picture stored for the folder (JPEG bytes), or null. */
    boost::shared_ptr<juce::MemoryBlock> artworkForFolder (const juce::String& folder);

    /** A path as a row spells it (POSIX, Windows "C:\..." or HFS "Volume:Folder:file") as a local
        path: POSIX paths as they stand, the others through the file linker; empty when it has no
        local form. */
    static juce::String localPathFor (const juce::String& path);
    /** The path a record names through FilePath, else Pathname and Filename (empty when Pathname
        is empty); false when it has neither key. */
    static bool storedPathOf (const boost::shared_ptr<QLCFDictionary>& record, juce::String& path);
    /** The value without one pair of enclosing double quotes. */
    static juce::String unquoted (const juce::String& value);

    static juce::File indexFile();
    QLSQLite* getIndex() const noexcept  { return database.get(); }

private:
    static juce::String joinFolderAndName (const juce::String& folder, const juce::String& name);

    juce::String lastFolder;
    std::unique_ptr<QLSQLite> database;
    juce::File rootFolder;
    boost::shared_ptr<SQLiteStatement> insertTrack, insertArtwork, selectTrack, selectArtwork;
};
