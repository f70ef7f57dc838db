#pragma once

#include "scanning/dialogs/QLScannerDialog.h"

#include <boost/shared_ptr.hpp>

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

protected:
    /** Value with one pair of enclosing quotes removed and every doubled quote made one. */
    static juce::String cleanedValue (const juce::String& value);
    static bool isImportableKey (const juce::String& key, const juce::StringArray& excluded);

    juce::File textFile;
    juce::juce_wchar lyricsDivider = '|';
    bool isCSV = false;
    juce::String text;
    std::shared_ptr<QLImportText> importer;
    juce::StringArray headers;
    bool headersOK = false;
};
