/*
 * Keeps rack presets and their folders in an SQLite file and shows them as value trees whose edits
 * are written back. open creates and upgrades the tables, listFolder fills a tree from the rows,
 * and the tree callbacks turn later edits into SQL. New items, renames and favourites are written
 * at once, while moves and positions wait for handleAsyncUpdate, which writes them in one
 * transaction. Preset contents take their own path: savePresetData stores a BSON and a
 * property-list form, and the load methods choose by use_human. A null database means that opening
 * failed; the methods then do nothing or report failure.
 */
#include "rack/state/QLVSTPresetDB.h"

#include "app/identity/QLApplicationName.h"
#include "database/sqlite/QLSQLite.h"
#include "database/sqlite/SQLiteStatement.h"
#include "database/sqlite/SQLiteValues.h"
#include "foundation/formats/QLBsonConversion.h"
#include "foundation/values/QLCFArray.h"
#include "foundation/values/QLCFXmlForms.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/text/QLUTF8Text.h"
#include "rack/state/RackStatePlist.h"

#include <boost/any.hpp>
#include <boost/make_shared.hpp>

#include <sqlite3.h>

#include <vector>

// Node types of the tree. Folders and presets live in separate tables with separate ids, so folder
// 5 and preset 5 can both exist and a node is identified by its type together with its "recid".
const juce::Identifier QLVSTPresetDB::folderType ("1");
const juce::Identifier QLVSTPresetDB::presetType ("0");

namespace
{
// The tables as they stand at version 0, run on every open and without effect on tables that
// exist. Later columns such as folder_id and ndx come from presetUpgradeSteps, so an existing file
// and a new one reach the same layout by the same route.
const char* const presetSchema[] = {
    "CREATE TABLE IF NOT EXISTS `pluginpresets` (`id` integer primary key autoincrement, `preset_name` TEXT, `data` BLOB, "
    "`date_modified` DATETIME, `human_data` TEXT, `use_human` INTEGER default 0)",
    "CREATE TABLE IF NOT EXISTS `autoload` (preset_id INTEGER NOT NULL, `state` INTEGER default 0)",
    "CREATE TABLE IF NOT EXISTS `schema` (`schema` TEXT NOT NULL default '',`version` INTEGER)",
};

// Entry n takes a database from version n to n + 1. A layout change is a new entry at the end
// together with a higher currentSchemaVersion; upgradeSchema indexes this list by version without
// a bounds check, so the two must agree.
const std::vector<std::vector<const char*>> presetUpgradeSteps = {
    { "CREATE TABLE IF NOT EXISTS \"folders\" (\"id\" INTEGER PRIMARY KEY, \"folder_id\" INTEGER default 0, \"title\" TEXT, "
      "\"ndx\" INTEGER, \"hidden\" INTEGER, \"deleted\" INTEGER default 0)",
      "ALTER TABLE `pluginpresets` ADD COLUMN `folder_id` INTEGER default 0" },
    { "ALTER TABLE `pluginpresets` ADD COLUMN `ndx` INTEGER" },
    { "DROP INDEX IF EXISTS `pluginpresetindex`" },
    { "ALTER TABLE `pluginpresets` ADD COLUMN `deleted` INTEGER default 0",
      "ALTER TABLE `pluginpresets` ADD COLUMN `date_deleted` datetime",
      "ALTER TABLE `folders` ADD COLUMN `date_deleted` datetime" },
};

const juce::Identifier presetNameKey ("name"), presetTypeKey ("type"), presetRecidKey ("recid"), presetFaveKey ("fave"),
                       presetFaveStateKey ("favestate"), presetFilePropertyKey ("presetfile"), presetLoadKey ("load");

// A column past the end of the row counts as null. A value held as something other than a
// juce::var makes the cast give a null pointer, and then the column counts as not null.
bool presetColumnIsNull (const SQLiteRow& row, int column)
{
    if (column >= (int) row.size())
        return true;
    const auto* value = boost::any_cast<juce::var> (&row[(size_t) column]);
    return value != nullptr && value->isVoid();
}

// Binary values become a shared MemoryBlock with its own copy of the bytes; other values are
// passed on as the var they are.
boost::any presetBindable (const juce::var& value)
{
    if (auto* block = value.getBinaryData())
        return boost::make_shared<juce::MemoryBlock> (*block);
    return value;
}

using PresetStatement = boost::shared_ptr<SQLiteStatement>;

// Prepares the SQL and binds the values in order, or gives an empty pointer if there is no
// database or the SQL does not compile. With an empty list the parameters are left for the caller
// to bind, as savePresetData does.
PresetStatement preparePreset (QLSQLite* database, const juce::String& sql, std::initializer_list<juce::var> values)
{
    if (database == nullptr)
        return {};

    auto statement = database->prepare (sql);
    if (statement == nullptr)
        return {};

    // SQLite numbers its parameters from 1.
    int index = 1;
    for (auto& value : values)
        statement->bind (index++, presetBindable (value));
    return statement;
}

/** Every row of a prepared statement; empty when it fails. */
std::vector<SQLiteRow> presetRows (const PresetStatement& statement)
{
    std::vector<SQLiteRow> rows;
    if (statement == nullptr)
        return rows;

    try
    {
        for (auto row = statement->executeAndFetchRow(); ! row.empty(); row = statement->fetchRow())
            rows.push_back (std::move (row));
    }
    catch (...)
    {
        // Rows read before the failure are dropped as well, so a caller sees the full result or
        // none of it.
        rows.clear();
    }
    statement->reset();
    return rows;
}

boost::shared_ptr<QLCFArray> presetArrayFromBson (const SQLiteRow& row, int column)
{
    // A missing blob, bytes that do not convert and an array without entries all end as an empty
    // pointer, so callers have a single case to test.
    if (auto blob = sqliteRowGetBlob (row, column); blob != nullptr && blob->getSize() > 0)
        if (auto array = bsonToCFArray (blob->getData(), blob->getSize()); array != nullptr && array->count() > 0)
            return boost::shared_ptr<QLCFArray> (array.release());
    return {};
}

boost::shared_ptr<QLCFArray> presetArrayFromPlist (const SQLiteRow& row, int column)
{
    if (auto blob = sqliteRowGetBlob (row, column))
        return rackStateFromPlist (*blob);
    return {};
}
}

//==============================================================================
QLVSTPresetDB::QLVSTPresetDB (const juce::File& supportFolder)
{
    jassert (supportFolder != juce::File());
    open (getDatabaseFile (supportFolder));
}

QLVSTPresetDB::~QLVSTPresetDB()
{
    // Comes first, so that a queued handleAsyncUpdate cannot run on an object that is being taken
    // down. Moves still waiting at this point are dropped unwritten.
    cancelPendingUpdate();
    for (auto& root : roots)
        root.removeListener (this);
    roots.clear();
    pendingMoves.clear();
    lastParent = {};
    database = nullptr;
}

juce::File QLVSTPresetDB::getDatabaseFile (const juce::File& supportFolder)
{
    return supportFolder.getChildFile ("pluginpresets.sqlite");
}

void QLVSTPresetDB::open (const juce::File& file)
{
    databaseFile = file;
    try
    {
        auto opened = std::make_unique<QLSQLite>();
        const auto error = opened->open (file.getFullPathName(), false);
        if (error.isNotEmpty())
            throw std::runtime_error (error.toStdString());

        // The member is set before the schema statements because upgradeSchema and run work on it.
        // Both handlers below set it back to null, so a half-prepared database is not left in use.
        database = std::move (opened);
        for (auto* statement : presetSchema)
            if (database->execute (statement) != 0)
                throw std::runtime_error (statement);

        upgradeSchema();
    }
    catch (const std::exception& e)
    {
        juce::Logger::writeToLog ("Unable to open the preset database " + file.getFullPathName() + ": " + QLUTF8Text::toString (e.what()));
        jassertfalse;
        database = nullptr;
    }
    catch (...)
    {
        jassertfalse;
        database = nullptr;
    }
}

void QLVSTPresetDB::upgradeSchema()
{
    auto select = database->prepare ("select `version` from `schema`");
    if (select == nullptr)
        return;   // the schema stays as it is

    int version = 0;
    const auto rows = presetRows (select);
    // A new file has no version row yet. It gets one with version 0, and as version is still 0
    // here, the loop below then runs the steps from the first one.
    if (rows.empty())
        run ("INSERT INTO `schema` (`schema`,`version`) VALUES (?,0)", { getQLApplicationName() });
    else
        version = sqliteRowGetInt (rows.front(), 0);

    if (version == currentSchemaVersion)
        return;

    if (version >= 0 && version < currentSchemaVersion)
        for (int step = version; step < currentSchemaVersion; ++step)
            for (auto* statement : presetUpgradeSteps[(size_t) step])
                database->execute (statement);

    database->execute ("UPDATE `schema` SET `version` =" + juce::String (currentSchemaVersion));
}

// Runs a statement that returns no rows. Failing to prepare, failing to run and throwing all come
// back as false, so the tree callbacks that use it do not have to deal with exceptions.
bool QLVSTPresetDB::run (const juce::String& sql, std::initializer_list<juce::var> values)
{
    auto statement = preparePreset (database.get(), sql, values);
    if (statement == nullptr)
        return false;

    bool ran = false;
    try
    {
        ran = statement->run();
    }
    catch (...)
    {
        ran = false;
    }
    statement->reset();
    return ran;
}

//==============================================================================
juce::ValueTree QLVSTPresetDB::getPresetTree()
{
    juce::ValueTree root (folderType);
    // The root has no row of its own. Its id 0 is the default of folder_id, so items that were
    // never put in a folder are listed directly under it.
    root.setProperty (presetRecidKey, 0, nullptr);
    listFolder (root);

    // Added after the listing: with the listener in place earlier, each listed node would reach
    // valueTreeChildAdded and be queued as a move.
    root.addListener (this);
    roots.add (root);
    return root;
}

// Adds the presets and folders of one folder in ndx order, then goes down into each subfolder.
// Nodes already present are found by type and id and kept, so listing the same tree again appends
// only what is new.
void QLVSTPresetDB::listFolder (juce::ValueTree& folder)
{
    const int folderId = folder.getProperty (presetRecidKey);
    // The first column tells the kinds apart: -1 for a preset, the folder's own id for a folder.
    // The join asks for -1 as well, otherwise a folder with the same number as the autoload preset
    // would be matched too. Columns 4 and 5 are autoload's preset_id and state.
    const auto rows = presetRows (preparePreset (database.get(),
        "select * from (SELECT -1 as type,preset_name,id as recid,ndx FROM `pluginpresets` where folder_id=? "
        "union all select id,title,id as recid,ndx from `folders` where folder_id=? order by ndx) as t1 "
        "left join `autoload` on t1.recid=autoload.preset_id and `type`=-1", { folderId, folderId }));

    for (auto& row : rows)
    {
        const bool preset = sqliteRowGetInt (row, 0) == -1;
        const auto recid = sqliteRowGetInt (row, 2);
        const auto& kind = preset ? presetType : folderType;

        juce::ValueTree child;
        for (const auto& existing : folder)
            if (existing.hasType (kind) && (int) existing.getProperty (presetRecidKey, -1) == recid)
                child = existing;

        if (! preset)
        {
            if (! child.isValid())
            {
                child = makeFolderNode (recid);
                folder.appendChild (child, nullptr);
            }
            listFolder (child);
        }
        else if (! child.isValid())
        {
            child = juce::ValueTree (presetType);
            child.setProperty (presetNameKey, sqliteRowGetString (row, 1), nullptr);
            child.setProperty (presetTypeKey, 0, nullptr);
            child.setProperty (presetRecidKey, recid, nullptr);
            // The left join leaves preset_id null for presets without an autoload row, so a value
            // here marks the favourite.
            if (! presetColumnIsNull (row, 4))
            {
                child.setProperty (presetFaveKey, 1, nullptr);
                child.setProperty (presetFaveStateKey, sqliteRowGetInt (row, 5), nullptr);
            }
            folder.appendChild (child, nullptr);
        }
    }
}

// A folder id without a row still gives a valid node, with an empty name.
juce::ValueTree QLVSTPresetDB::makeFolderNode (int folderId)
{
    juce::ValueTree node (folderType);
    const auto rows = presetRows (preparePreset (database.get(), "select title from folders where id=? order by ndx", { folderId }));
    node.setProperty (presetNameKey, rows.empty() ? juce::String() : sqliteRowGetString (rows.front(), 0), nullptr);
    node.setProperty (presetTypeKey, 1, nullptr);
    node.setProperty (presetRecidKey, folderId, nullptr);
    return node;
}

//==============================================================================
int QLVSTPresetDB::addPreset (const juce::ValueTree& node, int folderId)
{
    if (database == nullptr)
        return -1;

    const auto sql = isFolder (node) ? "INSERT into `folders` (`title`,`folder_id`) VALUES (?,?)"
                                     : "INSERT into `pluginpresets` (`preset_name`,`folder_id`) VALUES (?,?)";
    if (! run (sql, { node.getProperty (presetNameKey).toString(), folderId }))
        return -1;
    // Has to be read straight after the insert, since the next insert on this connection replaces
    // it.
    return (int) database->getLastInsertRowId();
}

void QLVSTPresetDB::moveItem (const juce::ValueTree& node, int folderId)
{
    run (isFolder (node) ? "UPDATE `folders` SET `folder_id` = ? where `id` =?"
                         : "UPDATE `pluginpresets` SET `folder_id` = ? where `id` =?",
         { folderId, node.getProperty (presetRecidKey) });
}

void QLVSTPresetDB::renameItem (const juce::ValueTree& node)
{
    run (isFolder (node) ? "UPDATE `folders` SET `title` = ? where `id` =?"
                         : "UPDATE `pluginpresets` SET `preset_name` = ? where `id` =?",
         { node.getProperty (presetNameKey).toString(), node.getProperty (presetRecidKey) });
}

// Presets and folders share one numbering within their parent, because listFolder sorts both kinds
// together by ndx.
void QLVSTPresetDB::reorderItem (const juce::ValueTree& node, int index)
{
    run (isFolder (node) ? "UPDATE `folders` SET `ndx` = ? where `id` =?"
                         : "UPDATE `pluginpresets` SET `ndx` = ? where `id` =?",
         { index, node.getProperty (presetRecidKey) });
}

void QLVSTPresetDB::setAutoload (int presetId)
{
    if (database == nullptr)
        return;

    // Emptying the table first keeps at most one autoload preset, which is why setAutoloadState
    // can update without a where clause. An id of 0 or below only clears the choice.
    run ("DELETE from `autoload`", {});
    if (presetId > 0)
        run ("INSERT INTO `autoload` (`preset_id`,`state`) VALUES (?,0)", { presetId });
}

void QLVSTPresetDB::setAutoloadState (int state)
{
    run ("UPDATE `autoload` set `state`=?", { state });
}

//==============================================================================
void QLVSTPresetDB::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // Each property that may change on a listened tree needs a branch here, as an unknown one ends
    // in the assertion. "recid" is ignored because valueTreeChildAdded sets it itself after the
    // insert, when the row already has that id.
    if (property == presetNameKey)
        renameItem (tree);
    else if (property == presetRecidKey || property == presetLoadKey)
        return;
    else if (property == presetFilePropertyKey)
        storePresetFile (tree);
    else if (property == presetFaveKey)
        setAutoload (tree.hasProperty (presetFaveKey) ? (int) tree.getProperty (presetRecidKey, -1) : 0);
    else if (property == presetFaveStateKey)
    {
        if (tree.hasProperty (presetFaveStateKey))
            setAutoloadState (tree.getProperty (presetFaveStateKey, 0));
    }
    else
        jassertfalse;
}

void QLVSTPresetDB::storePresetFile (juce::ValueTree& node)
{
    const juce::File file (node.getProperty (presetFilePropertyKey).toString());
    const int presetId = node.getProperty (presetRecidKey, 0);
    if (isFolder (node) || presetId <= 0 || ! file.existsAsFile())
    {
        jassertfalse;
        return;
    }

    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes) || bytes.isEmpty())
        return;

    // A file that is not a rack property list gives an empty pointer and leaves the preset's
    // stored data unchanged.
    if (auto state = rackStateFromPlist (bytes))
        if (const auto saved = savePresetData (presetId, state); saved.failed())
            QLAlertPresenter::showMessage ("Write Error", saved.getErrorMessage());
}

void QLVSTPresetDB::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    if (database == nullptr)
        return;

    // The "recid" tells a new item from a moved one. Without it the node gets a row at once and
    // takes over its id; with it the row exists already and only its folder has to change.
    if (! child.hasProperty (presetRecidKey))
        child.setProperty (presetRecidKey, addPreset (child, parent.getProperty (presetRecidKey, 0)), nullptr);
    else
        pendingMoves.add (child);

    if (! lastParent.isValid() || lastParent == parent)
        lastParent = parent;

    triggerAsyncUpdate();
}

// Writes the queued moves and then the positions. Several tree changes made before the message
// loop gets here are covered by one call, and the transaction commits them together.
void QLVSTPresetDB::handleAsyncUpdate()
{
    if (database == nullptr)
        return;

    database->beginTransaction();

    // The parent is looked up now, not when the move was queued, so a node moved twice in between
    // ends in its latest folder.
    for (auto& node : pendingMoves)
        moveItem (node, node.getParent().getProperty (presetRecidKey, 0));
    pendingMoves.clear();

    if (lastParent.isValid())
        for (int i = 0; i < lastParent.getNumChildren(); ++i)
            reorderItem (lastParent.getChild (i), i);
    lastParent = {};

    database->endTransaction();
}

//==============================================================================
juce::Result QLVSTPresetDB::savePresetData (int presetId, boost::shared_ptr<QLCFArray> state)
{
    const auto unable = [this, presetId] (const juce::String& why)
    {
        const auto text = "Unable to save preset " + juce::String (presetId) + " into "
                        + (databaseFile != juce::File() ? databaseFile.getFullPathName() : juce::String ("the preset database"))
                        + ": " + why;
        juce::Logger::writeToLog (text);
        return juce::Result::fail (text);
    };

    if (database == nullptr)
        return unable ("the preset database is not open");

    if (presetId <= 0 || state == nullptr)
    {
        jassertfalse;
        return unable ("no such preset");
    }

    auto bson = cfArrayToBson (*state);
    const auto plist = rackStatePlistBytes (*state);
    auto statement = preparePreset (database.get(),
        "UPDATE `pluginpresets` SET `data`=?, `human_data` =?, `date_modified`=datetime('now') where `id`=?", {});
    if (statement == nullptr)
        return unable (QLUTF8Text::toString (sqlite3_errmsg (database->getHandle())));

    // If the state does not convert to BSON, an empty pointer is bound here and the property list
    // is still written.
    statement->bindMemoryBlock (1, bson != nullptr ? boost::make_shared<juce::MemoryBlock> (std::move (*bson))
                                                   : boost::shared_ptr<juce::MemoryBlock>());
    statement->bindMemoryBlock (2, boost::make_shared<juce::MemoryBlock> (plist));
    statement->bindInt (3, presetId);

    bool ran = false;
    try
    {
        ran = statement->run();
    }
    catch (...)
    {
    }
    // Read before the reset, which may replace the connection's message.
    const juce::String why (ran ? juce::String() : QLUTF8Text::toString (sqlite3_errmsg (database->getHandle())));
    // An UPDATE whose id matches no row still succeeds in SQLite, so the number of changed rows is
    // what shows that the preset exists.
    const int changed = ran ? sqlite3_changes (database->getHandle()) : 0;
    statement->reset();

    if (! ran)
        return unable (why);
    if (changed < 1)
        return unable ("no such preset");
    return juce::Result::ok();
}

// The SQL must select data, human_data and use_human in that order, as the columns are read by
// position. A use_human of 1 prefers the property list and falls back to the BSON form if that
// gives nothing.
boost::shared_ptr<QLCFArray> QLVSTPresetDB::loadPreset (const juce::String& sql, const juce::var& key)
{
    const auto rows = presetRows (preparePreset (database.get(), sql, { key }));
    if (rows.empty())
        return {};

    const auto& row = rows.front();
    if (sqliteRowGetInt (row, 2) == 1)
        if (auto readable = presetArrayFromPlist (row, 1))
            return readable;
    return presetArrayFromBson (row, 0);
}

// The schema does not make names unique. If two presets share one, the first row that SQLite
// returns is used, so loadPresetArrayById is the exact way to reach a preset.
boost::shared_ptr<QLCFArray> QLVSTPresetDB::loadPresetByName (const juce::String& name)
{
    return loadPreset ("SELECT `data`,`human_data`,`use_human` from `pluginpresets` where `preset_name`=?", name);
}

boost::shared_ptr<QLCFArray> QLVSTPresetDB::loadPresetArrayById (int presetId)
{
    return loadPreset ("SELECT `data`,`human_data`,`use_human` from `pluginpresets` where `id`=?", presetId);
}

// Gives an object with "name" and "data", the latter being the state as property-list text. An
// unknown id or a state that cannot be read in the form use_human picks gives a void var.
juce::var QLVSTPresetDB::loadPresetById (int presetId)
{
    const auto rows = presetRows (preparePreset (database.get(),
        "SELECT `data`,`human_data`,`use_human`,`preset_name` from `pluginpresets` where `id`=?", { presetId }));
    if (rows.empty())
        return {};

    const auto& row = rows.front();
    const auto state = sqliteRowGetInt (row, 2) == 1 ? presetArrayFromPlist (row, 1) : presetArrayFromBson (row, 0);
    if (state == nullptr)
        return {};

    auto* result = new juce::DynamicObject();
    result->setProperty ("name", sqliteRowGetString (row, 3));
    result->setProperty ("data", propertyListToString (state->getArrayRef()));
    // The var takes a counted reference to the object, which is then freed with the last var that
    // holds it.
    return juce::var (result);
}

boost::shared_ptr<juce::StringArray> QLVSTPresetDB::listRecentPresets()
{
    // addPreset sets no date_modified, and SQLite sorts null as the smallest value, so presets
    // that were never saved come last in this descending order. Without presets the result is an
    // empty pointer, not an empty list.
    const auto rows = presetRows (preparePreset (database.get(),
        "SELECT `preset_name` from `pluginpresets` order by `date_modified` desc", {}));
    if (rows.empty())
        return {};

    auto names = boost::make_shared<juce::StringArray>();
    for (auto& row : rows)
        names->add (sqliteRowGetString (row, 0));
    return names;
}

void QLVSTPresetDB::deletePreset (int presetId)
{
    if (presetId <= 0)
    {
        jassertfalse;
        return;
    }
    run ("DELETE from `pluginpresets` where `id`=?", { presetId });
}

// Takes the folder away but keeps what was in it. Id 0 is refused because it stands for the root,
// which has no row.
void QLVSTPresetDB::deleteFolder (int folderId)
{
    if (folderId <= 0)
    {
        jassertfalse;
        return;
    }

    // Inner folders go to the root with the presets: left under a deleted folder they would
    // no longer show anywhere.
    run ("UPDATE `pluginpresets` set `folder_id`=0 where `folder_id`=?", { folderId });
    run ("UPDATE `folders` set `folder_id`=0 where `folder_id`=?", { folderId });
    run ("DELETE from `folders` where `id`=?", { folderId });
}

// Goes by the exact file name, so a renamed preset database is passed over without a message.
void QLVSTPresetDB::importPresetDatabase (const juce::File& file)
{
    if (file.getFileName() == "pluginpresets.sqlite")
        importOldPresets (file);
}

// Copies the presets of another preset database into a new "Imported Presets" folder. Their old
// ids are not copied: each preset gets a new one here, so they cannot clash with presets already
// present.
void QLVSTPresetDB::importOldPresets (const juce::File& file)
{
    if (database == nullptr || ! file.existsAsFile())
        return;

    database->attachDatabase (file, "oldpresets");

    if (run ("INSERT into `folders` (`title`,`folder_id`) VALUES (?,?)", { "Imported Presets", 0 }))
    {
        // Read before the next insert, because the copied presets need this id as their folder_id.
        const auto folderId = database->getLastInsertRowId();
        // Reads only columns that the version 0 table already has, so a file that never went
        // through the upgrade steps can be imported as well. The other file's own folders are not
        // carried over.
        run ("INSERT into `pluginpresets` (`preset_name`,`data`,`date_modified`,`Human_data`,`use_human`,`folder_id`)  "
             "select `preset_name`,`data`,`date_modified`,`human_data`,`use_human`,? from `oldpresets`.`pluginpresets`",
             { folderId });
    }

    database->detachDatabase ("oldpresets");
}
