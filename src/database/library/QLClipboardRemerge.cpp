/*
 * Parses copied table text into one set of field values per file and finds the set for a given
 * file name. Filling the map and searching it both go through fileKey, so the two sides agree on
 * case and extension. Cells are tied to field names by column position and are stored as text.
 */
#include "database/library/QLClipboardRemerge.h"

#include "app/preferences/QLApplication.h"
#include "foundation/files/FileNameHelpers.h"
#include "foundation/text/QLImportText.h"
#include "foundation/values/QLCFDictionary.h"

#include <boost/make_shared.hpp>

juce::String QLClipboardRemerge::fileKey (const juce::String& fileName)
{
    return nameWithoutKnownExtension (fileName).toUpperCase();
}

QLClipboardRemerge::RemergeMap QLClipboardRemerge::parseClipboard()
{
    return parseText (juce::SystemClipboard::getTextFromClipboard());
}

QLClipboardRemerge::RemergeMap QLClipboardRemerge::parseText (const juce::String& text)
{
    RemergeMap map;
    QLImportText table (text, 0);

    if (table.headers == nullptr || table.headers->isEmpty())
        return map;

    const auto& headers = *table.headers;
    const int filenameColumn = headers.indexOf ("Filename", true);

    if (filenameColumn < 0)
        return map;

    const auto& systemFields = QLApplication::getInstance()->getSystemFieldNames();

    while (auto row = table.getNextRow())
    {
        auto values = boost::make_shared<QLCFDictionary>();
        juce::String key;
        // Rows may be shorter or longer than the header line: a missing cell sets no value, and a
        // surplus cell has no field name to go under.
        const int columns = juce::jmin (row->size(), headers.size());

        for (int i = 0; i < columns; ++i)
        {
            if (i == filenameColumn)
                key = fileKey ((*row)[i]);
            else if (! systemFields.contains (headers[i], true))
                values->setString ((*row)[i], headers[i]);
        }

        jassert (key.isNotEmpty() && values->count() > 0);

        // When two rows give the same key, the later one replaces the whole set of the earlier;
        // the two are not merged.
        if (key.isNotEmpty())
            map[key] = values;
    }

    return map;
}

boost::shared_ptr<QLCFDictionary> QLClipboardRemerge::findValuesForFile (const RemergeMap& map, const juce::String& fileName)
{
    const auto found = map.find (fileKey (fileName));
    return found != map.end() ? found->second : nullptr;
}
