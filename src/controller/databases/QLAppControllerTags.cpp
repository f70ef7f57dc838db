/*
 * Wires the tag browser to the library it reads tags from, and rebuilds the tag file behind it.
 * attachMultiTags drops the earlier wiring, fills a new provider with callbacks that go either to
 * a loaded store or to the database controller, and hands it to the browser. When the result set
 * changes, resultSetSignal passes the ids to both store and browser. The provider's rebuild
 * callback leads to runMultitagBuilder, which releases the store, runs the build as a job and then
 * attaches again, so that a new file is picked up.
 */
#include "controller/QLAppController.h"

#include "app/preferences/QLApplication.h"
#include "database/controller/QLDatabaseController.h"
#include "database/sqlite_controller/QLSQLiteController.h"
#include "foundation/threads/QLFlexiProgressThread.h"
#include "foundation/threads/ThreadPriority.h"
#include "tags/multitags/MultiTagDBProvider.h"
#include "tags/multitags/QLMultiTagBrowserBase.h"
#include "tags/multitags/QLMultiTagsDB.h"

#include <boost/make_shared.hpp>

// The tag browser reads tags through a provider the controller wires: over the library's
// multi-tag file ("MultiTags/<database name>.sqlite" in the support folder) when it loads, else
// over the database controller's own tag operations, which answer nothing until the file is
// built.

void QLAppController::attachMultiTags (SharedDatabase database, QLMultiTagBrowserBase* browser)
{
    // The slot on resultSetSignal holds a bare pointer to the store, so it has to go before the
    // store is reset below.
    multiTagsResultConnection.disconnect();
    tagLookupConnection.disconnect();
    tagBrowserRefreshConnection.disconnect();   // a browser given before may be gone
    multiTagsDatabase.reset();

    auto* library = dynamic_cast<QLSQLiteController*> (database.get());
    // A null database fails this cast too, so the code further down can use database unchecked.
    if (library == nullptr)
    {
        // A server library (or none) gets no provider.
        tagProvider.reset();
        return;
    }

    auto provider = boost::make_shared<MultiTagDBProvider>();
    // Set before the file is looked for, so a library that has no tag file yet can still have one
    // built.
    provider->rebuild = [this] { runMultitagBuilder(); };

    const auto name = database->getDatabaseName() + ".sqlite";
    const auto supportFolder = QLApplication::getInstance()->getSupportFolder();

    if (supportFolder.getChildFile ("MultiTags").getChildFile (name).existsAsFile())
    {
        auto tags = std::make_unique<QLMultiTagsDB>();

        // A failed load drops the store at the end of this block and leaves hasLocalTags unset, so
        // the fallback below takes over just as it does for a missing file.
        if (tags->loadFile (supportFolder, name).wasOk())
        {
            multiTagsDatabase = std::move (tags);
            // Moving the unique_ptr leaves the store at the same address. The callbacks below keep
            // this bare pointer, which is valid only while multiTagsDatabase owns that store.
            auto* store = multiTagsDatabase.get();

            provider->loadTree = [store] (juce::var& tree) { store->buildFacetTree (tree, {}, false); };
            provider->loadTreeForSelection = [store] (const juce::var& selection, juce::var& tree)
            {
                store->getFacetTree (selection, tree, false);
            };
            provider->suggestTags = [] (const juce::var& tree, const juce::String& text) { return QLMultiTagsDB::findTagsByPrefix (tree, text); };
            provider->countRecords = [store] (const juce::var& selection) { return store->countMatches (selection); };
            provider->recordIdsForSelection = [store] (const juce::var& selection) { return store->matchQuery (selection, true); };
            provider->tagClicked = [this] (const juce::var& tag) { addFilter (tag); };
            provider->hasLocalTags = true;

            // The store's counts are within the current results.
            multiTagsResultConnection = resultSetSignal.connect ([store] (boost::shared_ptr<juce::BigInteger> ids)
            {
                store->setRestriction (std::move (ids));
            });

            // Attaching the same library again must not leave two slots answering one lookup.
            library->multiTagLookup.disconnect_all_slots();
            tagLookupConnection = library->multiTagLookup.connect ([this] (const juce::var& selection)
            {
                // Goes through the member, not the captured pointer, so a lookup made after the
                // store was reset gets an empty answer.
                return multiTagsDatabase != nullptr ? multiTagsDatabase->matchQuery (selection, false)
                                                    : QLDatabaseController::SharedBits();
            });
        }
    }

    // showRecords makes the browser's records the result list whichever side answers.
    boost::weak_ptr<QLDatabaseController> weakDatabase (database);
    provider->showRecords = [weakDatabase] (juce::BigInteger* ids, bool order)
    {
        // The weak pointer keeps the provider from holding a closed library in memory; once the
        // library is gone, the call does nothing.
        if (auto db = weakDatabase.lock())
            db->setResults (ids, order);
    };

    if (! provider->hasLocalTags)
    {
        provider->databaseName = [weakDatabase] { auto db = weakDatabase.lock(); return db != nullptr ? db->getDatabaseName() : juce::String(); };
        provider->loadTree = [weakDatabase] (juce::var& tree) { if (auto db = weakDatabase.lock()) db->queryTags (tree); };
        provider->countRecords = [weakDatabase] (const juce::var& selection) { auto db = weakDatabase.lock(); return db != nullptr ? db->countTagged (selection) : 0; };
        provider->searchTags = [weakDatabase] (const juce::var& selection) { if (auto db = weakDatabase.lock()) db->tagBrowserHook (selection); };
        provider->loadTreeForSelection = [weakDatabase] (const juce::var& selection, juce::var& tree)
        {
            if (auto db = weakDatabase.lock())
                db->listTags (selection, tree);
        };
    }

    tagProvider = provider;

    if (browser != nullptr)
    {
        // The slot keeps a bare browser pointer, so the browser must live until the next attach
        // drops this connection.
        tagBrowserRefreshConnection = resultSetSignal.connect ([browser] (boost::shared_ptr<juce::BigInteger> ids)
        {
            browser->resultsChanged (std::move (ids));
        });
        browser->setProvider (provider);
    }
}

void QLAppController::runMultitagBuilder()
{
    if (currentDatabase != nullptr)
        currentDatabase->clearResults();

    multiTagsResultConnection.disconnect();
    multiTagsDatabase.reset();
    // Lets queued messages run for about two milliseconds. They may change the current library, so
    // it is read again only afterwards.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (2);

    // This copy keeps the library alive for the job even if it stops being the current one.
    auto database = currentDatabase;
    const auto supportFolder = QLApplication::getInstance()->getSupportFolder().getFullPathName();

    // The body never looks at Cancel: the button only closes the window once the build is done.
    QLFlexiProgressThread job (TRANS ("Multitag Builder"), true);
    job.body = [database, supportFolder] (QLFlexiProgressThread* thread)
    {
        thread->setProgress (-1.0);

        // For a server library, or none, the cast gives null and the job ends with nothing built.
        if (auto* library = dynamic_cast<QLSQLiteController*> (database.get()))
            library->buildMultiTagDatabase (supportFolder, library->getDatabaseName(), {});
    };
    job.runThread (juceThreadPriority (9));

    // Takes whichever library is current now, not the copy held for the job.
    attachMultiTags (currentDatabase, tagBrowser);
}
