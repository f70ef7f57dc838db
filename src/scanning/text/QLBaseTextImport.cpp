/*
 * Turns a text export into records for a scanner dialog. The constructor has loadExport decode the
 * bytes and hand the text to QLImportText, and sets headersOK only when headers were found.
 * buildRecord then maps a row onto the headers in one pass, while rowToRecord and copyImportFields
 * split the work into a raw record and a filtered, cleaned copy. checkLengths measures a record
 * against the field descriptions and reports what is too long without shortening it.
 */
#include "scanning/text/QLBaseTextImport.h"

#include "app/preferences/QLApplication.h"
#include "foundation/files/FileNameHelpers.h"
#include "foundation/formats/QLMdenText.h"
#include "foundation/text/QLICUConverter.h"
#include "foundation/text/QLImportText.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/xml/QLXmlSource.h"
#include "platform/text/QLUTF8Text.h"

#include <boost/make_shared.hpp>

namespace
{
/** The field description of that name at any depth (the controllers group them by table). */
juce::ValueTree findTextImportField (const juce::ValueTree& tree, const juce::String& name)
{
    // Searched depth first, so when two tables have a field of the same name, the first one in
    // tree order is returned.
    for (const auto& child : tree)
    {
        if (child.hasType ("field") && child["name"].toString() == name)
            return child;
        const auto found = findTextImportField (child, name);
        if (found.isValid())
            return found;
    }
    return {};
}

juce::String lyricsWithLineFeeds (const juce::String& value, juce::juce_wchar divider)
{
    return value.replaceCharacter (divider, '\n');
}
}

QLBaseTextImport::QLBaseTextImport (QLDatabaseController* database, const juce::File& file, bool logScans)
    : QLScannerDialog (database, logScans), textFile (file)
{
    // Only the first character counts: a preference of "||" works as "|". An empty one leaves
    // lyricsDivider as it was initialised.
    const auto divider = QLApplication::getInstance()->getPreference ("lyricsDivider", "|");
    if (divider.isNotEmpty())
        lyricsDivider = divider[0];

    jassert (textFile.existsAsFile());
    if (! textFile.existsAsFile())
        return;

    juce::MemoryBlock bytes;
    textFile.loadFileAsData (bytes);
    auto loaded = loadExport (bytes, textFile.getFileExtension(), textFile.getFullPathName());
    // Has to be tested before rows is used, which is still null in this case.
    if (loaded.undecipherable)
    {
        QLAlertPresenter::showMessage ("Decryption Error", "Unable to decrypt the text file.");
        return;
    }

    importer = std::move (loaded.rows);
    headers = std::move (loaded.headers);
    if (! headers.isEmpty())
        headersOK = true;
    else
        QLAlertPresenter::showMessage ("No Headers", "The first line of your text export must contain the column headers.");
}

QLBaseTextImport::LoadedExport QLBaseTextImport::loadExport (const juce::MemoryBlock& bytes, const juce::String& extension,
                                                             const juce::String& name)
{
    LoadedExport loaded;
    juce::String text;
    if (extension.equalsIgnoreCase (".mden"))
    {
        const QLXmlSource source (name);
        text = decodeMdenText (bytes);
        // Empty text stands for a failed decoding here, so the caller gets the flag and no rows.
        if (text.isEmpty())
        {
            loaded.undecipherable = true;
            return loaded;
        }
    }
    else
    {
        int signatureLength = 0;
        // The signature is skipped at the front and taken off the length too: 100 bytes with a
        // 3-byte mark leave 97 to decode. Bytes without a mark are read as UTF-8.
        const auto charset = QLICUConverter::detectBOMEncoding (bytes.getData(), signatureLength, (int) bytes.getSize());
        if (charset.isNotEmpty())
            text = QLICUConverter::decode (static_cast<const char*> (bytes.getData()) + signatureLength, charset.toRawUTF8(),
                                           (int) bytes.getSize() - signatureLength);
        else
            text = QLUTF8Text::toString (static_cast<const char*> (bytes.getData()), (int) bytes.getSize());
    }

    loaded.rows = std::make_shared<QLImportText> (text, extension.equalsIgnoreCase (".csv") ? 1 : 0);
    if (loaded.rows->headers != nullptr)
        loaded.headers = *loaded.rows->headers;
    return loaded;
}

QLBaseTextImport::~QLBaseTextImport()
{
    // With -1 JUCE waits without a time limit, so the thread has ended before the members of this
    // class are destroyed. A run that ignored the exit request would block here.
    stopThread (-1);
}

juce::String QLBaseTextImport::cleanedValue (const juce::String& value)
{
    juce::String v = value;
    // One outer pair of quotes goes first, then doubled quotes become single: "say ""hi""" ends as
    // say "hi". The length test keeps a lone quote from counting as both the start and the end.
    if (v.length() >= 2 && v.startsWithChar ('"') && v.endsWithChar ('"'))
        v = v.substring (1, v.length() - 1);
    return v.replace ("\"\"", "\"");
}

bool QLBaseTextImport::isImportableKey (const juce::String& key, const juce::StringArray& excluded)
{
    // The three names are refused whatever the excluded list holds, and upper and lower case count
    // in all these comparisons.
    return key.isNotEmpty() && ! excluded.contains (key) && key != "RecID" && key != "Volume" && key != "Track";
}

boost::shared_ptr<QLCFDictionary> QLBaseTextImport::rowToRecord (const juce::StringArray& headerNames, const juce::StringArray& row,
                                                                 juce::juce_wchar divider)
{
    auto record = boost::make_shared<QLCFDictionary>();
    for (int i = 0; i < headerNames.size(); ++i)
    {
        // Every header gets a value, so with 5 headers and 3 cells the last two fields are empty
        // strings; cells beyond the headers are dropped. Quotes are left in, as cleaning is the
        // work of copyImportFields.
        auto value = i < row.size() ? row[i] : juce::String();
        if (headerNames[i] == "Lyrics")
            value = lyricsWithLineFeeds (value, divider);
        record->setString (value, headerNames[i]);
    }
    return record;
}

boost::shared_ptr<QLCFDictionary> QLBaseTextImport::copyImportFields (const QLCFDictionary& record, const juce::StringArray& excluded)
{
    auto values = boost::make_shared<QLCFDictionary>();
    for (auto& key : record.getAllKeys())
    {
        if (! isImportableKey (key, excluded))
            continue;
        const auto value = stripControlCharacters (cleanedValue (record.getString (key)));
        values->setString (value, key);
        // The parser is given the new record itself, not the source record, which stays unchanged.
        if (key == "Source" && value.isNotEmpty())
            parseTrackAndIndexFromName (value, *values);
    }
    return values;
}

void QLBaseTextImport::buildRecord (const juce::StringArray& row, const juce::StringArray& excluded, QLCFDictionary& record)
{
    buildRecordFrom (headers, row, excluded, lyricsDivider, record);
}

void QLBaseTextImport::buildRecordFrom (const juce::StringArray& headerNames, const juce::StringArray& row,
                                        const juce::StringArray& excluded, juce::juce_wchar divider, QLCFDictionary& record)
{
    // Only columns that have both a header and a cell are used, so a short row leaves its missing
    // fields untouched in the record, where rowToRecord would set them empty.
    const int columns = juce::jmin (headerNames.size(), row.size());
    for (int i = 0; i < columns; ++i)
    {
        const auto& key = headerNames[i];
        if (! isImportableKey (key, excluded))
            continue;
        auto value = cleanedValue (row[i]);
        // Lyrics bypass stripControlCharacters because their dividers have just become line feeds,
        // which are control characters themselves: with "|" as divider, a|b becomes two lines.
        value = key == "Lyrics" ? lyricsWithLineFeeds (value, divider) : stripControlCharacters (value);
        record.setString (value, key);
        if (key == "Source" && value.isNotEmpty())
            parseTrackAndIndexFromName (value, record);
    }
}

void QLBaseTextImport::checkLengths (const QLCFDictionary& record, const juce::ValueTree& descriptions, int rowNumber)
{
    // Each overlong field is noted and logged separately; rowNumber appears in the log just as the
    // caller counted it.
    for (const auto& [key, length] : overlongValues (record, descriptions))
    {
        noteTruncation (key, length);
        logFailureLines ({ "Error:Truncation Problem. The value in " + key + " is too long. Line:" + juce::String (rowNumber)
                           + " TextLength:" + juce::String (length) });
    }
}

std::vector<std::pair<juce::String, int>> QLBaseTextImport::overlongValues (const QLCFDictionary& record, const juce::ValueTree& descriptions)
{
    std::vector<std::pair<juce::String, int>> overlong;
    // Without descriptions there are no limits to compare with, so nothing is reported.
    if (! descriptions.isValid())
        return overlong;
    for (auto& key : record.getAllKeys())
    {
        const auto field = findTextImportField (descriptions, key);
        // A field that is not described, or has no maxlength, may be of any length.
        if (! field.isValid() || ! field.hasProperty ("maxlength"))
            continue;
        // Counted in characters, not UTF-8 bytes. A value exactly at the limit passes: with a
        // maxlength of 10, 10 characters are accepted and 11 reported.
        const int length = record.getString (key).length();
        if (length > (int) field["maxlength"])
            overlong.emplace_back (key, length);
    }
    return overlong;
}
