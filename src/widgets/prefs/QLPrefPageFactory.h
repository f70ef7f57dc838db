#pragma once

#include "QLJuce.h"

#include <functional>
#include <memory>

/** A shared list of names handed out by the preferences window's providers; null for none. */
using QLPrefNameList = std::shared_ptr<juce::StringArray>;
using QLPrefNameListProvider = std::function<QLPrefNameList()>;

/** What the tab holder gives a page to talk back through; a page uses the hooks its kind has. */
struct QLPrefPageHooks
{
    /** The page's onResized: the holder fits its height to the page (Transfers, HTTP). */
    std::function<void()> fitToCurrentPage;
    /** The Watched Folders page's database choices. */
    QLPrefNameListProvider databaseListProvider;
    /** The Live Relink page's folders of the current database. */
    QLPrefNameListProvider pathnameListProvider;
    /** The order pages' orderChanged: the holder announces the new database or field order. */
    std::function<void()> orderChanged;
};

/**
    Makes the pages of the preferences window that belong to the subsystems whose settings they
    edit (scanning, transfers, waveforms, colours, relinking, suggestions, the daemon, HTTP
    audition, the database and field orders). Those subsystems build on this one, so the window
    asks this interface, which the application controller implements with the real pages, and
    wires each page's hooks to what it is handed. The General page is this subsystem's own.
*/
class QLPrefPageFactory
{
public:
    enum class Page
    {
        scanningEmbedding, transfers, watchedFolders, databaseOrder, fieldOrder, waveform,
        colours, liveRelink, autosuggest, daemon, http
    };

    virtual ~QLPrefPageFactory() = default;

    /** The page of that kind, wired to the hooks; null for an empty page. */
    virtual std::unique_ptr<juce::Component> createPage (Page page, const QLPrefPageHooks& hooks) = 0;
};
