#pragma once

#include "scanning/dialogs/QLScannerDialog.h"

#include <boost/shared_ptr.hpp>

#include <utility>
#include <vector>

class QLCFDictionary;
class QLImportText;

/** The shared base of the imports from delimited text exports (the text import and the remerge):
    loads the export (plain UTF-8, text behind a Unicode byte-order mark, or an enciphered .mden
    export), reads its header line and turns rows into records. headersOK is false when the
    export cannot be imported; the subclasses' producers then do nothing. */
class QLBaseTextImport : public QLScannerDialog
{
public:
    QLBaseTextImport (QLDatabaseController* database, const juce::File& textFile, bool logScans);
    ~QLBaseTextImport() override;

    /** An export as the imports read it: its text and the reader of its rows, past the header. */
    struct LoadedExport
    {
        std::shared_ptr<QLImportText> rows;
        juce::StringArray headers;
        /** An .mden export that does not decipher (no rows then). */
        bool undecipherable = false;
    };
    /** Decodes the export's bytes (an .mden export deciphered, a Unicode byte-order mark's
        encoding, else UTF-8) and reads its header line; a .csv export is comma-separated. The
        name is the export's path, for the readers' logs. Shows nothing: the dialogs tell the user. */
    static LoadedExport loadExport (const juce::MemoryBlock& bytes, const juce::String& extension, const juce::String& name);

    /** buildRecord over the given headers and divider. */
    static void buildRecordFrom (const juce::StringArray& headers, const juce::StringArray& row, const juce::StringArray& excluded,
                                 juce::juce_wchar divider, QLCFDictionary& record);

    /** Fills the record from the row: every column that has a header, except empty names, the
        excluded names and RecID, Volume and Track; values lose one pair of enclosing quotes and
        doubled quotes become one; Lyrics turn the divider into line feeds, other values lose
        their control characters; Source also fills Track, Index and Volume. */
    virtual void buildRecord (const juce::StringArray& row, const juce::StringArray& excluded, QLCFDictionary& record);

    /** One entry per header from the row as it stands (empty where the row is shorter); Lyrics
        turn the divider into line feeds. */
    static boost::shared_ptr<QLCFDictionary> rowToRecord (const juce::StringArray& headers, const juce::StringArray& row,
                                                          juce::juce_wchar divider);
    /** The record's importable entries as buildRecord cleans them. */
    static boost::shared_ptr<QLCFDictionary> copyImportFields (const QLCFDictionary& record, const juce::StringArray& excluded);

    bool headersAreUsable() const noexcept     { return headersOK; }
    const juce::StringArray& getHeaders() const noexcept  { return headers; }

    /** Checks every value of the record against the field lengths of the library: a longer value
        is kept in full, counted as a failure, logged with the row number and noted for the
        summary. */
    void checkLengths (const QLCFDictionary& record, const juce::ValueTree& descriptions, int rowNumber);
    /** The record's values longer than their fields allow: each key with its value's length. */
    static std::vector<std::pair<juce::String, int>> overlongValues (const QLCFDictionary& record, const juce::ValueTree& descriptions);

protected:
    /** Value with one pair of enclosing quotes removed and every doubled quote made one. */
    static juce::String cleanedValue (const juce::String& value);
    static bool isImportableKey (const juce::String& key, const juce::StringArray& excluded);

    juce::File textFile;
    juce::juce_wchar lyricsDivider = '|';
    std::shared_ptr<QLImportText> importer;
    juce::StringArray headers;
    bool headersOK = false;
};
