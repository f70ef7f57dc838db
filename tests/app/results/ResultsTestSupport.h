#pragma once

#include "../preferences/QLApplicationTestSupport.h"

#include "app/results/QLListboxModel.h"
#include "app/results/QLPreciseDuration.h"
#include "controller/delegates/AppDelegate.h"
#include "database/stores/QLDatabaseOptions.h"
#include "foundation/values/QLCFArray.h"
#include "foundation/values/QLCFDictionary.h"
#include "mysql/handler/MySQLHandler.h"

#include <boost/make_shared.hpp>

#include <atomic>
#include <map>
#include <vector>

namespace qltest
{
/** A result list of `rows` records (ids 1000 + row) that counts the queries the list makes. It
    is a MySQLHandler, so that lazy fetching can be switched on by the preference alone. */
struct CountingProvider : public MySQLHandler
{
    explicit CountingProvider (int rows = 100) : MySQLHandler (nullptr), numRows (rows) {}

    int numRows;
    int recordFieldCalls = 0, batchCalls = 0, fieldCalls = 0, pathCalls = 0;
    std::atomic<int> artworkCalls { 0 };
    int rowCountCalls = 0;   // the table asks on every refresh
    juce::StringArray lastFields;
    juce::BigInteger lastBatch;
    std::map<int, juce::String> hashes;                       // record id -> artwork hash
    std::map<juce::String, juce::MemoryBlock> artwork;        // hash -> image file bytes
    std::map<int, std::map<juce::String, juce::String>> values;
    bool batchWithoutIds = false;
    juce::String uuid = "0123456789abcdef0123456789abcdef";

    static int idAt (int row)  { return 1000 + row; }

    juce::String valueOf (int recID, const juce::String& field)
    {
        if (auto r = values.find (recID); r != values.end())
            if (auto v = r->second.find (field); v != r->second.end())
                return v->second;
        if (field == "Filename")      return "file" + juce::String (recID) + ".wav";
        if (field == "Duration")      return "12.345";
        if (field == "Description")   return "sound " + juce::String (recID);
        if (field == "Library")       return "Lib";
        return {};
    }

    boost::shared_ptr<QLCFDictionary> recordOf (int recID, const juce::StringArray& fields)
    {
        auto record = boost::make_shared<QLCFDictionary>();
        for (auto& field : fields)
            if (auto v = valueOf (recID, field); v.isNotEmpty())
                record->setString (v, field);
        return record;
    }

    juce::String getDatabaseName() override  { return "counting"; }
    int recordCount() override  { ++rowCountCalls; return numRows; }
    int recIDAtIndex (int index) override  { return index >= 0 && index < numRows ? idAt (index) : -1; }
    juce::String hashForRecID (int recID) override  { auto h = hashes.find (recID); return h != hashes.end() ? h->second : juce::String(); }
    juce::String getDatabaseUUID() override  { return uuid; }
    juce::String getFieldForRecID (int recID, const juce::String& field) override  { ++fieldCalls; return valueOf (recID, field); }
    boost::shared_ptr<juce::MemoryBlock> getArtworkForHash (const juce::String& hash) override
    {
        ++artworkCalls;
        auto found = artwork.find (hash);
        return found != artwork.end() ? boost::make_shared<juce::MemoryBlock> (found->second) : nullptr;
    }
    boost::shared_ptr<QLCFArray> getFieldForRecIDs (const juce::BigInteger& ids, const juce::StringArray& fields) override
    {
        ++batchCalls;
        lastBatch = ids;
        lastFields = fields;
        auto rows = boost::make_shared<QLCFArray>();
        for (int id = ids.findNextSetBit (0); id >= 0; id = ids.findNextSetBit (id + 1))
        {
            auto record = recordOf (id, fields);
            if (! batchWithoutIds)
                record->setInt (id, "RecID");
            rows->append (*record);
        }
        return rows;
    }
    boost::shared_ptr<QLCFDictionary> getRecordFields (int recID, const juce::StringArray& fields) override
    {
        ++recordFieldCalls;
        lastFields = fields;
        return recordOf (recID, fields);
    }
    juce::String filePathForRecID (int recID) override  { ++pathCalls; return "/sounds/" + valueOf (recID, "Filename"); }
};

/** Records the selection and playback callbacks of the results list. */
struct RecordingDelegate : public AppDelegate
{
    std::vector<int> selections, activations;
    std::vector<std::pair<int, double>> playsFrom;

    void selectionChanged (int row) override  { selections.push_back (row); }
    void loadRowAndPlay (int row) override  { activations.push_back (row); }
    void playRowFrom (int row, double position) override  { playsFrom.push_back ({ row, position }); }

    void searchForTerms (const juce::String&) override {}
    void startPlaybackVisualisation() override {}
    void playWholeFile() override {}
    void reservedOperation1() override {}
    void reservedOperation2() override {}
    void addFacetFilter (const juce::String&, const juce::var&, bool) override {}
    void setFacetFilter (const juce::String&, const juce::var&) override {}
    void advancedSearch (const juce::String&, const juce::String&) override {}
    void sortOrderChanged (const juce::String&, int) override {}
    void creationDateQuery (const juce::String&) override {}
    void entryDateQuery (int) override {}
    void filesDropped (const juce::StringArray&) override {}
    bool playlistPillActive() override  { return false; }
    void metadataChanged (int, const juce::var&, const juce::var&) override {}
    std::vector<boost::shared_ptr<juce::MemoryBlock>> fetchRemoteOverview (const juce::String&) override  { return {}; }
    juce::Array<boost::shared_ptr<juce::MemoryBlock>> getServerWaveformData (const juce::String&) override  { return {}; }
};

/** A preferences model, a results table with its model and a counting result list; the
    marks and plays store lives in the test's support folder. */
struct ResultsFixture : public ::testing::Test
{
    TestApplication env;
    QLApplication& app = env.start();
    CountingProvider provider;
    RecordingDelegate delegate;
    juce::TableListBox table { "mainListbox", nullptr };
    std::unique_ptr<QLListboxModel> model;

    ResultsFixture()
    {
        QLDatabaseOptions::getInstance()->createTables ("counting");
        table.setBounds (0, 0, 800, 600);
        table.setRowHeight (20);
        model = std::make_unique<QLListboxModel> (&table, &delegate);
        model->isKeyDown = [this] (int key) { return heldKey != 0 && key == heldKey; };
    }

    ~ResultsFixture() override
    {
        model.reset();
        QLDatabaseOptions::deleteInstance();
        QLPreciseDuration::set (true);
        QLListboxModel::setAlternatingRowColours (false);
    }

    /** Columns for the fields, ids 1.. in this order, mapped by the model. */
    void addFieldColumns (const juce::StringArray& fields)
    {
        for (int i = 0; i < fields.size(); ++i)
            table.getHeader().addColumn (fields[i], i + 1, 200, 50, 1000, 31);
        model->rebuildColumnMap (table.getHeader());
    }

    /** Runs the message loop until the pause after the last fetch is over: the lazy model's
        batch timer has fired, which refreshes the table (and the table asks for the row count).
        Nothing else may refresh the table meanwhile: the header's news of new columns, which
        does, is delivered before the fetches. */
    bool waitOutTheFetchPause()
    {
        const int asked = provider.rowCountCalls;
        return qltest::waitUntil ([&] { return provider.rowCountCalls > asked; });
    }

    /** Paints one cell into an image and hands it back. */
    juce::Image paintCell (int row, int column, int width, int height, bool selected = false)
    {
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        model->paintCell (g, row, column, width, height, selected);
        return image;
    }

    juce::Image paintBackground (int row, int width, int height, bool selected)
    {
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        model->paintRowBackground (g, row, width, height, selected);
        return image;
    }

    int heldKey = 0;
};
}

