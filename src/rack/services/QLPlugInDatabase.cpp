/*
 * Shares one SQLite connection among handles. The first constructor builds the store and records a
 * weak pointer to it; later constructors turn that pointer into a strong reference, and the store
 * goes with its last handle. One mutex covers both lookup and release.
 */
#include "rack/services/QLPlugInDatabase.h"

#include "app/services/QLApplication.h"
#include "database/sqlite/QLSQLite.h"

#include <mutex>

struct QLPlugInDatabase::Store
{
    juce::File file;
    std::shared_ptr<QLSQLite> connection;
};

namespace
{
    std::mutex plugInStoreLock;
    std::weak_ptr<QLPlugInDatabase::Store>& plugInStore()
    {
        static std::weak_ptr<QLPlugInDatabase::Store> store;
        return store;
    }
}

QLPlugInDatabase::QLPlugInDatabase (const juce::File& folder)
{
    std::lock_guard<std::mutex> guard (plugInStoreLock);
    // While a store exists the folder argument has no effect: the new handle gets the file the
    // first one chose.
    store = plugInStore().lock();
    if (store != nullptr)
        return;

    store = std::make_shared<Store>();
    const auto where = folder != juce::File() ? folder : QLApplication::getInstance()->getSupportFolder();
    store->file = where.getChildFile ("winplugins.sqlite");

    auto connection = std::make_shared<QLSQLite>();
    const auto error = connection->open (store->file.getFullPathName(), false);
    if (error.isEmpty())
        store->connection = connection;
    else
        juce::Logger::writeToLog ("Unable to open the plug-in database " + store->file.getFullPathName() + " " + error);

    // Recorded even after a failed open, so later handles share the null connection and don't
    // retry until the store is gone.
    plugInStore() = store;
}

QLPlugInDatabase::~QLPlugInDatabase()
{
    std::lock_guard<std::mutex> guard (plugInStoreLock);
    store.reset();
}

std::shared_ptr<QLSQLite> QLPlugInDatabase::getConnection() const   { return store->connection; }
juce::File QLPlugInDatabase::getFile() const                        { return store->file; }
