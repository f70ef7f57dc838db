// The search's own files as the program reads them back: "savedsearches.xml" into the saved
// searches (QLSavedSearches) and each search's filter list as the saved-search panel restores it
// (QLSearchRequest::filtersFromText, written back with filtersToText), and "metatags.json" into
// the metatag tree (metatagsFromJSON, written back with metatagsToJSON). The first byte: bit 0
// the metatag file.
#include "FuzzSupport.h"

#include "search/documents/QLMetatagTree.h"
#include "search/documents/QLSavedSearches.h"
#include "search/filters/QLSearchRequest.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    const qlfuzz::Split input (data, size);

    if ((input.selector & 1) != 0)
    {
        juce::ValueTree tree ("metatags");
        if (metatagsFromJSON (qlfuzz::text (input.bytes, input.length), tree))
        {
            juce::ValueTree again ("metatags");
            metatagsFromJSON (metatagsToJSON (tree), again);
        }
        return 0;
    }

    const auto folder = qlfuzz::scratchFolder ("searches");
    folder.getChildFile (QLSavedSearches::fileName).replaceWithData (input.bytes, input.length);
    QLSavedSearches searches (folder);
    for (const auto search : searches.getTree())
        if (search.hasProperty ("data"))
            QLSearchRequest::filtersToText (QLSearchRequest::filtersFromText (search.getProperty ("data").toString()));
    searches.indexOfSearch ("door");
    return 0;
}
