#pragma once

#include "QLTestSupport.h"

#include "database/sqlite/QLSQLite.h"
#include "foundation/values/QLCFDictionary.h"
#include "spotting/spotlists/QLSpotManager.h"
#include "spotting/spotlists/QLTreeBase.h"

#include <boost/make_shared.hpp>

namespace spottest
{
/** A fresh spot manager over spots.sqlite in a support folder of its own; the manager goes (and
    writes its backup into that folder) with the fixture. */
struct SpotListFixture : public ::testing::Test
{
    SpotListFixture()
    {
        QLSpotManager::releaseInstance();
        manager = QLSpotManager::getInstance();
        manager->openDatabase (support.get());
    }

    ~SpotListFixture() override
    {
        manager = nullptr;
        QLSpotManager::releaseInstance();
    }

    juce::File spotsFile() const  { return support.child ("Spotting/spots.sqlite"); }
    QLSQLite& db() const  { return *manager->getDatabase(); }

    /** The first column of each row of the query, as text. */
    juce::StringArray column (const juce::String& sql) const
    {
        juce::StringArray values;
        auto statement = db().prepare (sql);
        if (statement == nullptr || statement->execute().isNotEmpty())
            return { "<no statement: " + sql + ">" };
        for (auto row = statement->fetchRow(); ! row.empty(); row = statement->fetchRow())
            values.add (sqliteRowGetString (row, 0));
        statement->reset();
        return values;
    }

    juce::String value (const juce::String& sql) const  { return column (sql)[0]; }
    int number (const juce::String& sql) const          { return value (sql).getIntValue(); }
    int changes() const                                 { return number ("SELECT total_changes()"); }

    juce::ValueTree root()
    {
        if (manager->getRoot() == nullptr)
            manager->buildSpottingRoot();
        return manager->getRootTree();
    }

    /** A folder appended to the parent (the listener stores it). */
    static juce::ValueTree addFolder (juce::ValueTree parent, const juce::String& title)
    {
        juce::ValueTree folder ("f");
        folder.setProperty ("title", title, nullptr);
        parent.appendChild (folder, nullptr);
        return folder;
    }

    /** An item with an asset of the metadata, appended to the folder. */
    juce::ValueTree addItem (juce::ValueTree folder, const juce::String& title, bool transferred = false,
                             boost::shared_ptr<QLCFDictionary> metadata = nullptr)
    {
        juce::ValueTree item ("i");
        item.setProperty ("title", title, nullptr);
        item.setProperty ("sourcefile", "/sfx/" + title + ".wav", nullptr);
        item.setProperty ("umid", "U-" + title, nullptr);
        item.setProperty ("flag", transferred, nullptr);
        if (metadata == nullptr)
        {
            metadata = boost::make_shared<QLCFDictionary>();
            metadata->setString (title + ".wav", "Filename");
        }
        item.setProperty ("assetrecid", manager->addAssetFromDictionary (item, metadata), nullptr);
        folder.appendChild (item, nullptr);
        return item;
    }

    qltest::TempFolder support;
    QLSpotManager::Ptr manager;
};
}
