/*
 * Fills and draws the transfer history list from rows held in memory, which are read from the
 * metrics database. A full load replaces the rows, while an incremental load merges in those with
 * ids above the last mark. Both build their result aside and swap it in only once reading has
 * succeeded, then rebuild the id lookup. Painting, tooltips and double-clicks work from the rows
 * in memory, and marking a row used writes back to the store.
 */
#include "transfer/views/QLTransferViewerModel.h"

#include "app/branding/QLCustomization.h"
#include "database/sqlite/QLSQLite.h"
#include "database/sqlite/SQLiteStatement.h"
#include "database/sqlite/SQLiteValues.h"
#include "foundation/values/QLCFDictionary.h"
#include "network/metrics/QLMetrics.h"
#include "scanning/gateway/QLAudioScanner.h"

#include <boost/make_shared.hpp>

#include <algorithm>

namespace
{
// Gives null for a missing or closed database, so callers test one pointer. The shared pointer
// keeps the database alive while a caller works with it.
boost::shared_ptr<QLSQLite> historyStore()
{
    auto* metrics = QLMetrics::getInstance();
    auto database = metrics != nullptr ? metrics->getDatabase() : nullptr;
    return database != nullptr && database->isOpen() ? database : nullptr;
}

// juce::File expects an absolute path. Anything else becomes an empty File, which has no file name
// and does not exist on disk.
juce::File historyFileAt (const juce::String& path)
{
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}
}

// loadNewRows repeats these filters and the limit of 100 in its own code, so a change here must be
// made there too, or the two loads will show different rows.
juce::String QLTransferViewerModel::historyQuery()
{
    return juce::String ("select `log_id`,`dest_filename`, `destfile`,`timestamp`,`used` from `log_filetransfer` where `log_id` in "
                         "(SELECT `log_id` from `log_filetransfer`  where `main_stem`=1 and `mac_path` =")
         + "0"
         + " and `hidden` = 0 and  `destfile` !=':sampler:') order by `timestamp` desc limit 0,100";
}

void QLTransferViewerModel::reindex()
{
    // The map holds positions, so it must be rebuilt after every insert, sort or replacement of
    // rows. In-memory rows have id 0 and stay out: ids 0, 42, 41 give 42 at 1 and 41 at 2.
    byLogId.clear();
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].logId > 0)
            byLogId.emplace (rows[i].logId, i);
}

namespace
{
juce::int64 historyNewestLogId (QLSQLite& database)
{
    // Takes the maximum over the whole table, unfiltered, so rows the list leaves out move the
    // mark forward as well. A failed query gives -1.
    auto statement = database.prepare ("select max(`log_id`) from `log_filetransfer`");
    if (statement == nullptr || statement->execute().isNotEmpty())
        return -1;
    const auto row = statement->fetchRow();
    return row.empty() ? 0 : sqliteRowGetString (row, 0).getLargeIntValue();
}

TransferHistoryRow historyRowFrom (const SQLiteRow& row)
{
    TransferHistoryRow entry;
    entry.logId = sqliteRowGetString (row, 0).getIntValue();
    jassert (entry.logId >= 1);
    entry.destFilename = sqliteRowGetString (row, 1);
    entry.destFile = sqliteRowGetString (row, 2);
    entry.timestamp = sqliteRowGetString (row, 3);
    // Only a stored 1 is "used": 2, text or NULL are not.
    entry.used = row.size() > 4 && row[4].type() == typeid (juce::int64) && sqliteRowGetInt (row, 4) == 1;
    return entry;
}
}

bool QLTransferViewerModel::newerFirst (const TransferHistoryRow& a, const TransferHistoryRow& b)
{
    // The history query's order: timestamp descending, and among equal times (several files
    // logged in one second) the earlier row first, as the store hands them out.
    const int byTime = a.timestamp.compare (b.timestamp);
    // Timestamps are compared as text. With equal timestamps, id 7 comes before id 8.
    return byTime != 0 ? byTime > 0 : a.logId < b.logId;
}

bool QLTransferViewerModel::loadNewRows()
{
    auto database = historyStore();
    // A mark of 0 or -1 gives no starting point, so the caller has to do a full load.
    if (database == nullptr || lastLogIdRead <= 0)
        return false;

    try
    {
        // Fixing the upper bound first keeps the mark exact. With a mark of 120 and a newest id of
        // 123, rows 121 to 123 are read; a row 124 logged meanwhile waits for the next call.
        const auto newest = historyNewestLogId (*database);
        if (newest < 0)
            return false;

        // A range of the table's row ids: the cost follows the rows logged since the last read,
        // not the length of the history.
        auto statement = database->prepare ("select `log_id`,`dest_filename`, `destfile`,`timestamp`,`used` from `log_filetransfer`"
                                            " where `log_id` > " + juce::String (lastLogIdRead) + " and `log_id` <= " + juce::String (newest)
                                            + " and `main_stem`=1 and `mac_path` =0 and `hidden` = 0 and  `destfile` !=':sampler:'"
                                            " order by `log_id`");
        if (statement == nullptr || statement->execute().isNotEmpty())
            return false;

        std::vector<TransferHistoryRow> merged;
        for (auto row = statement->fetchRow(); ! row.empty(); row = statement->fetchRow())
            merged.push_back (historyRowFrom (row));

        // In-memory rows (addPath) last until the next load, as with loadHistory.
        for (const auto& row : rows)
            if (row.logId > 0)
                merged.push_back (row);
        std::stable_sort (merged.begin(), merged.end(), newerFirst);
        if (merged.size() > 100)
            merged.resize (100);

        // Rows and mark change together, after everything that can fail in the store, so a false
        // return leaves both untouched.
        rows = std::move (merged);
        lastLogIdRead = newest;
    }
    catch (...)
    {
        return false;
    }
    reindex();
    return true;
}

void QLTransferViewerModel::loadHistory()
{
    auto database = historyStore();
    if (database == nullptr)
        return;

    try
    {
        // Read before the rows: a row logged in between is read again by the next loadNewRows,
        // never missed.
        const auto newest = historyNewestLogId (*database);
        auto statement = database->prepare (historyQuery());
        if (statement == nullptr || statement->execute().isNotEmpty())
            return;

        std::vector<TransferHistoryRow> loaded;
        for (auto row = statement->fetchRow(); ! row.empty(); row = statement->fetchRow())
            loaded.push_back (historyRowFrom (row));
        rows = std::move (loaded);
        // If the newest id could not be read this stores -1, which makes the next loadNewRows
        // decline and leads to another full load.
        lastLogIdRead = newest;
    }
    catch (...)
    {
        // A store failing part-way leaves the rows of the last load.
    }
    reindex();
}

void QLTransferViewerModel::clear()
{
    // The read mark stays as it is, so the rows dropped here come back through loadHistory, not
    // through loadNewRows.
    rows.clear();
    byLogId.clear();
}

void QLTransferViewerModel::addPath (const juce::String& path)
{
    TransferHistoryRow row;
    row.destFile = path;
    row.destFilename = historyFileAt (path).getFileName();
    rows.insert (rows.begin(), row);
    reindex();
}

TransferHistoryRow QLTransferViewerModel::getRow (int index) const
{
    // An index out of range yields a default row with id 0, empty strings and unused, which is why
    // getPathAt and isUsed need no check of their own.
    return juce::isPositiveAndBelow (index, (int) rows.size()) ? rows[(size_t) index] : TransferHistoryRow();
}

juce::String QLTransferViewerModel::getPathAt (int index) const
{
    return getRow (index).destFile;
}

int QLTransferViewerModel::indexOfLogId (int logId) const
{
    const auto found = byLogId.find (logId);
    // 0 is also the index of the first row, so a caller that must tell the two apart has to
    // compare that row's log id.
    return found == byLogId.end() ? 0 : (int) found->second;
}

bool QLTransferViewerModel::isUsed (int index) const
{
    return getRow (index).used;
}

void QLTransferViewerModel::setUsed (bool used, int index)
{
    if (! juce::isPositiveAndBelow (index, (int) rows.size()))
        return;

    const auto row = rows[(size_t) index];
    if (row.logId <= 0)
    {
        rows[(size_t) index].used = used;   // an in-memory row has no store row
        return;
    }

    const auto found = byLogId.find (row.logId);
    if (found == byLogId.end())
        return;
    // The list changes first and keeps the mark even when the store is closed or the update
    // throws; a later loadHistory shows what the store holds.
    rows[found->second].used = used;

    if (auto database = historyStore())
    {
        try
        {
            database->execute ("UPDATE `log_filetransfer` SET `used`=" + juce::String (used ? 1 : 0)
                               + " where `log_id` =" + juce::String (row.logId));
        }
        catch (...)
        {
            jassertfalse;
        }
    }
}

int QLTransferViewerModel::getNumRows()
{
    return (int) rows.size();
}

void QLTransferViewerModel::paintListBoxItem (int index, juce::Graphics& g, int width, int height, bool selected)
{
    if (selected)
        g.fillAll (highlight);
    if (! juce::isPositiveAndBelow (index, (int) rows.size()))
        return;

    const auto& row = rows[(size_t) index];
    g.setFont (juce::Font ((float) (height - 4), juce::Font::bold));
    // The colour has to be set before the opacity, since setting a colour replaces the alpha. The
    // opacity applies to the hand image too.
    g.setColour (listBox != nullptr ? listBox->findColour (juce::ListBox::textColourId) : juce::Colours::white);
    // A used file is drawn dimmer, so that what is still to be placed stands out.
    g.setOpacity (row.used ? 0.3f : 1.0f);

    static const juce::Image hand = QLCustomization::getInstance()->getImage ("tinyhand");
    if (hand.isValid())
        g.drawImageAt (hand, 2, 1);

    // Narrow lists show the name alone, without a timestamp.
    if (width <= 300)
    {
        g.drawText (row.destFilename, 18, 0, width - 22, height, juce::Justification::centredLeft, true);
        return;
    }

    // At a width of 400, w is 280: the name runs from 18 to 278 and the timestamp from 280 to 392.
    const auto w = juce::roundToInt (width * 0.7);
    g.drawFittedText (row.destFilename, 18, 0, w - 20, height, juce::Justification::centredLeft, 1);
    g.setOpacity (0.2f);
    g.drawFittedText (row.timestamp, w, 0, width - w - 8, height, juce::Justification::centredRight, 1);
}

juce::var QLTransferViewerModel::getDragSourceDescription (const juce::SparseSet<int>&)
{
    return "transferViewerDrag";
}

juce::String QLTransferViewerModel::getTooltipForRow (int index)
{
    if (! juce::isPositiveAndBelow (index, (int) rows.size()))
        return {};

    const auto& row = rows[(size_t) index];
    // An empty string means no tooltip. The disk is checked on each call, so a file that
    // disappears is reported without a reload.
    return historyFileAt (row.destFile).existsAsFile() ? juce::String() : row.destFilename + " - File Not Found Error";
}

void QLTransferViewerModel::listBoxItemDoubleClicked (int index, const juce::MouseEvent&)
{
    if (! juce::isPositiveAndBelow (index, (int) rows.size()))
        return;

    const auto row = rows[(size_t) index];
    const auto file = historyFileAt (row.destFile);
    // An AAF composition (".aaf" exactly) is no sound to play; a file that has gone is left alone.
    if (! openRowCallback || ! file.existsAsFile() || file.getFileExtension() == ".aaf")
        return;

    QLAudioScanner scanner (file);
    auto metadata = scanner.isValid() ? scanner.getMetadata() : nullptr;
    // A file the scanner cannot read is still passed on, with an empty dictionary to hold the
    // identity set below.
    if (metadata == nullptr)
        metadata = boost::make_shared<QLCFDictionary>();
    // The transfer keeps its source's identity under "_XferUmid".
    metadata->setString (metadata->hasKey ("_XferUmid") ? metadata->getString ("_XferUmid") : juce::String(), "_UMID");

    playerAttributes sound;
    sound.sourceType = 2;
    sound.sourceFile = file;
    sound.sourcePath = file.getFullPathName();
    // This is 0 for a row added by addPath.
    sound.currentRecID = row.logId;
    sound.metadata = metadata;
    openRowCallback (sound);
}
