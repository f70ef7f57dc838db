#include "rack/catalogue/QLPlugInDatabase.h"
#include "platform/files/FileReplacement.h"

#include "app/preferences/QLApplication.h"
#include "app/identity/QLApplicationName.h"
#include "database/sqlite/QLSQLite.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/text/QLJSONReader.h"
#include "rack/catalogue/QLPlugInTreeOrder.h"

#include <boost/make_shared.hpp>

#include <mutex>

namespace
{
    constexpr int currentSchemaVersion = 5;

    const char* const schemaStatements[] =
    {
        "CREATE TABLE IF NOT EXISTS `plugins` (`id` integer NOT NULL PRIMARY KEY AUTOINCREMENT, `product_name` text, "
        "`manufacturer` TEXT, `finder_name` TEXT, `version` TEXT, `pluginpath` TEXT, `identifier` TEXT, `category` TEXT, "
        "`format` TEXT, `isShell` integer, `isSynth` integer, `lastFileModTime` text, `numInputChannels` integer, "
        "`numOutputChannels` integer, `pluginID` integer)",
        "CREATE TABLE IF NOT EXISTS `deadman` (`id` integer NOT NULL PRIMARY KEY AUTOINCREMENT,`pluginpath` TEXT)",
        "CREATE INDEX IF NOT EXISTS `synthindex` on `plugins` (`isSynth`)",
        "CREATE INDEX IF NOT EXISTS `shellindex` on `plugins` (`isShell`)",
        "CREATE TABLE IF NOT EXISTS `images` (`recid` integer primary key autoincrement, `image` blob default null, `identifier` text)",
        "CREATE UNIQUE INDEX IF NOT EXISTS `identifierindex` on `images` (`identifier`)",
        "CREATE TABLE IF NOT EXISTS `schema` (`schema` TEXT NOT NULL default '',`version` INTEGER)"
    };

    // Step n brings a catalogue of version n to n + 1.
    const juce::StringArray upgradeSteps[] =
    {
        { "ALTER TABLE `plugins` ADD COLUMN `processReplacing` INTEGER default 1" },
        { "ALTER TABLE `plugins` ADD COLUMN `plugincategory` TEXT default NULL",
          "CREATE INDEX IF NOT EXISTS `plugincategoryindex` on `plugins` (`plugincategory`)" },
        { "ALTER TABLE `plugins` ADD COLUMN `tags` TEXT default NULL" },
        { "ALTER TABLE `plugins` ADD COLUMN `sixtyfour` INTEGER default 0" },
        { "ALTER TABLE `plugins` ADD COLUMN `plugintype` TEXT default 'VST'" }
    };

    const char* const insertPlugInSQL =
        "INSERT INTO `plugins` (`product_name`,`manufacturer`, `finder_name`,`version`,`pluginpath`,`identifier`,`category`,"
        "`format`,`isShell`,`isSynth`,`lastFileModTime`,`numInputChannels`,`numOutputChannels`,`pluginID`,`sixtyfour`,`plugintype`) "
        "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";

    const char* const listPlugInsSQL =
        "select `pluginpath`,`product_name`,`pluginID`,`manufacturer`,`numOutputChannels`,`plugincategory`,`plugintype`,`isSynth`,"
        "`identifier` from plugins where `sixtyfour` =1 and (numOutputChannels > 1 or `format`='AudioUnit' or `manufacturer` like 'Flux%') "
        "order by lower(`pluginpath`), `product_name`, `isShell` collate NOCASE";

    const char* const folderCharacters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-:#@$%";

    std::mutex plugInStoreLock;
    std::weak_ptr<QLPlugInDatabase::Store>& plugInStore()
    {
        static std::weak_ptr<QLPlugInDatabase::Store> store;
        return store;
    }

    /** Runs a statement to its end; false (logged) when SQLite refuses it. */
    bool runStatement (const boost::shared_ptr<SQLiteStatement>& statement)
    {
        if (statement == nullptr)
            return false;
        bool ran = false;
        try
        {
            ran = statement->run();
        }
        catch (...)
        {
            statement->reset();
        }
        if (! ran)
            juce::Logger::writeToLog ("Plug-in catalogue statement failed: " + statement->getSQL());
        return ran;
    }

    SQLiteRow firstRow (const boost::shared_ptr<SQLiteStatement>& statement)
    {
        if (statement == nullptr)
            return {};
        try
        {
            auto row = statement->executeAndFetchRow();
            statement->reset();
            return row;
        }
        catch (...)
        {
            statement->reset();
            return {};
        }
    }

    juce::var columnVar (const SQLiteRow& row, int column)
    {
        if (column >= (int) row.size())
            return {};
        const auto& value = row[(size_t) column];
        if (value.type() == typeid (juce::int64))
            return boost::any_cast<juce::int64> (value);
        if (value.type() == typeid (double))
            return boost::any_cast<double> (value);
        if (value.type() == typeid (juce::String))
            return boost::any_cast<juce::String> (value);
        if (value.type() == typeid (boost::shared_ptr<juce::MemoryBlock>))
            if (auto block = boost::any_cast<boost::shared_ptr<juce::MemoryBlock>> (value))
                return *block;
        return {};
    }

    bool columnIsNull (const SQLiteRow& row, int column)
    {
        if (column >= (int) row.size())
            return true;
        const auto& value = row[(size_t) column];
        return value.type() == typeid (juce::var) && boost::any_cast<juce::var> (value).isVoid();
    }
}

//==============================================================================
struct QLPlugInDatabase::Store
{
    juce::File file;
    std::shared_ptr<QLSQLite> connection;

    boost::shared_ptr<SQLiteStatement> insertPlugIn, selectPlugInByPath, selectDeadByPath, insertDead, replaceImage;

    std::mutex cacheLock;
    juce::ValueTree plugInTree;                 // invalid until built after a change
    juce::ValueTree imageTree { "images" };     // reloaded while it has no children
    juce::ValueTree tagTree;                    // invalid until built after a change

    void open();
    void upgradeSchema();
    boost::shared_ptr<SQLiteStatement> prepare (const juce::String& sql)
    {
        return connection != nullptr ? connection->prepare (sql) : boost::shared_ptr<SQLiteStatement>();
    }

    void dropPlugInTree()   { const std::lock_guard<std::mutex> guard (cacheLock); plugInTree = {}; }
    void dropTagTree()      { const std::lock_guard<std::mutex> guard (cacheLock); tagTree = {}; }
};

void QLPlugInDatabase::Store::open()
{
    auto opened = std::make_shared<QLSQLite>();
    const auto error = opened->open (file.getFullPathName(), false);
    if (error.isNotEmpty())
    {
        juce::Logger::writeToLog ("Unable to open the plug-in database " + file.getFullPathName() + " " + error);
        return;
    }
    connection = opened;

    for (auto* statement : schemaStatements)
        connection->execute (statement);

    upgradeSchema();

    insertPlugIn = prepare (insertPlugInSQL);
    selectPlugInByPath = prepare ("SELECT * from `plugins` where `pluginpath` = ?");
    selectDeadByPath = prepare ("SELECT * from `deadman` where `pluginpath` = ?");
    insertDead = prepare ("INSERT INTO `deadman` (`pluginpath`) VALUES (?)");
    replaceImage = prepare ("REPLACE INTO `images` (`identifier`,`image`) VALUES (?,?)");
}

void QLPlugInDatabase::Store::upgradeSchema()
{
    auto select = prepare ("select `version` from `schema`");
    if (select == nullptr)
        return;   // no step runs and the version stays

    int version = 0;
    const auto row = firstRow (select);
    if (row.empty())
    {
        if (auto insert = prepare ("INSERT INTO `schema` (`schema`,`version`) VALUES (?,0)"))
        {
            insert->bindString (1, getQLApplicationName());
            runStatement (insert);
        }
    }
    else
    {
        version = sqliteRowGetInt (row, 0);
    }

    if (version == currentSchemaVersion)
        return;

    if (version >= 0 && version < currentSchemaVersion)
        for (int step = version; step < currentSchemaVersion; ++step)
            for (auto& statement : upgradeSteps[step])
                connection->execute (statement);

    connection->execute ("UPDATE `schema` SET `version` =" + juce::String (currentSchemaVersion));
}

//==============================================================================
QLPlugInDatabase::QLPlugInDatabase (const juce::File& folder)
{
    std::lock_guard<std::mutex> guard (plugInStoreLock);
    store = plugInStore().lock();
    if (store != nullptr)
        return;

    store = std::make_shared<Store>();
    const auto where = folder != juce::File() ? folder : QLApplication::getInstance()->getSupportFolder();
    store->file = where.getChildFile ("winplugins.sqlite");
    store->open();

    plugInStore() = store;
}

QLPlugInDatabase::~QLPlugInDatabase()
{
    std::lock_guard<std::mutex> guard (plugInStoreLock);
    store.reset();
}

juce::File QLPlugInDatabase::getDatabasePath()
{
    return QLApplication::getInstance()->getSupportFolder().getChildFile ("winplugins.sqlite");
}

std::shared_ptr<QLSQLite> QLPlugInDatabase::getConnection() const   { return store->connection; }
juce::File QLPlugInDatabase::getFile() const                        { return store->file; }
juce::File QLPlugInDatabase::getTagFile() const                     { return store->file.getSiblingFile ("plugintags.json"); }
juce::File QLPlugInDatabase::getCategoryFile() const                { return store->file.getSiblingFile ("plugincats.json"); }

//==============================================================================
void QLPlugInDatabase::addPlugInDescription (const boost::shared_ptr<QLCFDictionary>& description)
{
    if (description == nullptr || store->insertPlugIn == nullptr)
        return;

    auto& insert = *store->insertPlugIn;
    int index = 1;
    for (auto* key : { "product_name", "manufacturer", "finder_name", "version", "pluginpath", "identifier", "category", "format" })
        insert.bindString (index++, description->getString (key));
    insert.bindInt (9, description->getInt ("isShell"));
    insert.bindInt (10, description->getInt ("isSynth"));
    insert.bindString (11, description->getString ("lastFileModTime"));
    insert.bindInt (12, description->getInt ("numInputChannels"));
    insert.bindInt (13, description->getInt ("numOutputChannels"));
    insert.bind (14, (juce::int64) description->getInt64 ("pluginID"));
    insert.bindInt (15, 1);
    insert.bindString (16, description->getString ("plugintype"));

    // A refused row is logged by runStatement; the scan goes on with the next one.
    runStatement (store->insertPlugIn);
    store->dropPlugInTree();
}

void QLPlugInDatabase::addDeadPlugIn (const juce::String& path)
{
    if (store->insertDead == nullptr)
        return;
    store->insertDead->bindString (1, path);
    runStatement (store->insertDead);
}

bool QLPlugInDatabase::isKnownPlugIn (const juce::String& path)
{
    for (auto* statement : { &store->selectPlugInByPath, &store->selectDeadByPath })
    {
        if (*statement == nullptr)
            continue;
        (*statement)->bindString (1, path);
        if (! firstRow (*statement).empty())
            return true;
    }
    return false;
}

void QLPlugInDatabase::removeWavesShellEntries()
{
    if (auto forget = store->prepare ("DELETE from `deadman` where `pluginpath` like '%' || ? || '%'"))
    {
        forget->bindString (1, "WaveShell");
        runStatement (forget);
    }
    if (auto rows = store->prepare ("DELETE from `plugins` where `Manufacturer` = 'Waves'"))
        runStatement (rows);
    store->dropPlugInTree();
}

void QLPlugInDatabase::clearAll()
{
    if (store->connection != nullptr)
    {
        store->connection->execute ("DELETE from `deadman`");
        store->connection->execute ("DELETE from `plugins`");
    }
    store->dropPlugInTree();
}

bool QLPlugInDatabase::isCataloguedPlugIn (const juce::String& path)
{
    if (path.isEmpty())
        return false;
    auto select = store->prepare ("SELECT 1 from `plugins` where `pluginpath`=? and `sixtyfour`=1");
    if (select == nullptr)
        return false;
    select->bindString (1, path);
    return ! firstRow (select).empty();
}

juce::var QLPlugInDatabase::findPlugInByIdentifier (int uniqueId)
{
    if (uniqueId <= 0)
        return {};

    auto select = store->prepare ("select `pluginpath`,`product_name`,`pluginID`,`manufacturer`,`numOutputChannels`,`plugincategory`,`plugintype` "
                                  "from plugins where `pluginID`=? and `sixtyfour` =1 ");
    if (select == nullptr)
        return {};
    select->bindInt (1, uniqueId);

    try
    {
        select->execute();
        auto row = select->fetchRowAsVar();
        select->reset();
        return row;
    }
    catch (...)
    {
        return {};
    }
}

juce::PluginDescription QLPlugInDatabase::findPlugIn (const juce::PluginDescription& description)
{
    auto select = store->prepare ("SELECT `pluginpath`,`format`,`pluginID` from `plugins` where `manufacturer`=? and `sixtyfour`=1 "
                                  "and `pluginID`=? and `format`=?");
    if (select != nullptr)
    {
        select->bindString (1, description.manufacturerName);
        select->bindInt (2, description.uniqueId);
        select->bindString (3, description.pluginFormatName);
        const auto row = firstRow (select);
        if (! row.empty())
        {
            juce::PluginDescription found;
            found.fileOrIdentifier = sqliteRowGetString (row, 0);
            found.pluginFormatName = sqliteRowGetString (row, 1);
            found.uniqueId = sqliteRowGetInt (row, 2);
            return found;
        }
    }
    return description;
}

void QLPlugInDatabase::addPlugIn (const juce::String& identifier, const juce::Image& picture)
{
    try
    {
        if (identifier.isNotEmpty() && picture.isValid() && picture.getWidth() > 50 && picture.getHeight() > 20
            && store->replaceImage != nullptr)
        {
            auto bytes = boost::make_shared<juce::MemoryBlock>();
            {
                juce::MemoryOutputStream stream (*bytes, false);
                juce::JPEGImageFormat jpeg;
                jpeg.writeImageToStream (picture, stream);
            }
            store->replaceImage->bindString (1, identifier);
            store->replaceImage->bindMemoryBlock (2, bytes);
            runStatement (store->replaceImage);

            const std::lock_guard<std::mutex> guard (store->cacheLock);
            store->imageTree.removeAllChildren (nullptr);
        }
    }
    catch (...)
    {
        juce::Logger::writeToLog ("Exception thrown in adding image");
    }
    store->dropTagTree();
}

//==============================================================================
juce::ValueTree QLPlugInDatabase::getPlugInImages()
{
    {
        const std::lock_guard<std::mutex> guard (store->cacheLock);
        if (store->imageTree.getNumChildren() > 0)
            return store->imageTree;
    }

    juce::ValueTree images ("images");
    if (auto select = store->prepare ("select plugins.pluginID, image, plugins.manufacturer,plugins.product_name, plugins.identifier, "
                                      "plugins.pluginpath from images left join plugins on images.identifier=plugins.identifier"))
    {
        try
        {
            for (auto row = select->executeAndFetchRow(); ! row.empty(); row = select->fetchRow())
            {
                if (columnIsNull (row, 0))
                    continue;   // a picture of no installed plug-in
                juce::ValueTree entry ("entry");
                entry.setProperty ("id", sqliteRowGetString (row, 0), nullptr);
                entry.setProperty ("image", columnVar (row, 1), nullptr);
                entry.setProperty ("manufacturer", sqliteRowGetString (row, 2), nullptr);
                entry.setProperty ("product_name", sqliteRowGetString (row, 3), nullptr);
                entry.setProperty ("identifier", sqliteRowGetString (row, 4), nullptr);
                entry.setProperty ("path", sqliteRowGetString (row, 5), nullptr);
                images.appendChild (entry, nullptr);
            }
        }
        catch (...)
        {
            select->reset();
        }
    }

    const std::lock_guard<std::mutex> guard (store->cacheLock);
    if (store->imageTree.getNumChildren() == 0)
        store->imageTree.copyPropertiesAndChildrenFrom (images, nullptr);
    return store->imageTree;
}

juce::var QLPlugInDatabase::readPlugInTags()
{
    const auto file = getTagFile();
    if (! file.existsAsFile())
        return {};
    return QLJSONReader::read (file.loadFileAsString(), QLJSONReader::Escapes::frameworkWriter);
}

void QLPlugInDatabase::savePlugInTags (const juce::var& tags)
{
    if (! tags.isVoid())
    {
        const auto file = getTagFile();
        const auto text = juce::JSON::toString (tags, false);
        const bool written = writeFileWhole (file, [&text] (juce::OutputStream& out)
        {
            return out.writeText (text, false, false, "\n");
        }).wasOk();
        if (! written)
            juce::Logger::writeToLog ("Unable to write the plug-in tags " + file.getFullPathName());
    }
    store->dropTagTree();
}

juce::StringArray QLPlugInDatabase::getBuiltInCategories()
{
    return { "Favorite", "Amp Simulator", "Analysis", "Bit Crusher", "Channel Strip", "Delay", "Distortion", "Dynamics",
             "EQ", "Exciter", "Filter", "Granular", "Harmonic", "Mastering", "Mixing", "Modulation", "Morphing",
             "Multi-Effect", "Noise Reduction", "Pitch", "Reverb", "Sound Design", "SoundField", "Synth", "Tools",
             "Transient", "Voice" };
}

juce::var QLPlugInDatabase::getPlugInCategories()
{
    const auto file = getCategoryFile();
    if (file.existsAsFile())
    {
        const auto parsed = QLJSONReader::read (file.loadFileAsString());
        if (parsed.isArray() && parsed.size() > 0)
            return parsed;
    }

    juce::Array<juce::var> builtIn;
    for (auto& text : getBuiltInCategories())
        builtIn.add (text);
    return builtIn;
}

juce::ValueTree QLPlugInDatabase::buildTagTree (const juce::var& tagFile, const juce::ValueTree& images)
{
    if (! tagFile.isArray())
        return {};

    juce::ValueTree root ("tags");
    QLTagNodeOrder order;

    for (auto& object : *tagFile.getArray())
    {
        auto* properties = object.getDynamicObject();
        if (properties == nullptr || ! properties->hasProperty ("tags"))
            continue;

        const auto tags = properties->getProperty ("tags");
        const auto identifier = properties->getProperty ("identifier").toString();
        const auto picture = images.getChildWithProperty ("identifier", identifier);

        if (! tags.isArray())
            continue;

        for (auto& tag : *tags.getArray())
        {
            const auto name = tag.toString();
            auto tagNode = root.getChildWithProperty ("name", name);
            if (! tagNode.isValid())
            {
                tagNode = juce::ValueTree ("tag");
                tagNode.setProperty ("name", name, nullptr);
                root.appendChild (tagNode, nullptr);
                root.sort (order, nullptr, false);
            }

            juce::ValueTree plug ("plug");
            for (auto& property : properties->getProperties())
                if (property.name != juce::Identifier ("tags"))
                    plug.setProperty (property.name, property.value, nullptr);
            plug.setProperty ("identifier", identifier, nullptr);
            if (picture.isValid())
                plug.appendChild (picture.createCopy(), nullptr);
            tagNode.appendChild (plug, nullptr);
            tagNode.sort (order, nullptr, false);
        }
    }

    return root.getNumChildren() > 0 ? root : juce::ValueTree();
}

juce::ValueTree QLPlugInDatabase::getPlugInTags()
{
    {
        const std::lock_guard<std::mutex> guard (store->cacheLock);
        if (store->tagTree.isValid())
            return store->tagTree;
    }

    const auto file = getTagFile();
    if (! file.existsAsFile())
        return {};
    const auto parsed = QLJSONReader::read (file.loadFileAsString(), QLJSONReader::Escapes::frameworkWriter);
    if (! parsed.isArray())
        return {};

    auto tree = buildTagTree (parsed, getPlugInImages());
    const std::lock_guard<std::mutex> guard (store->cacheLock);
    if (tree.isValid())
        store->tagTree = tree;
    return store->tagTree;
}

//==============================================================================
juce::String QLPlugInDatabase::folderNodeName (const juce::String& piece)
{
    return piece.retainCharacters (folderCharacters);
}

bool QLPlugInDatabase::getTreeFolders (const juce::String& path, juce::StringArray& folders)
{
    folders.clear();
    const bool backslashes = path.containsChar ('\\');
    const juce::juce_wchar separator = backslashes ? '\\' : '/';
    const juce::StringArray markers = backslashes ? juce::StringArray { "Vstplugins\\", "VST2\\" }
                                                  : juce::StringArray { "/.vst/", "/vst/", "/.vst3/", "/vst3/" };

    juce::String relative;
    bool found = false;
    for (auto& marker : markers)
    {
        const int at = path.indexOfIgnoreCase (marker);
        if (at >= 0)
        {
            relative = path.substring (at + marker.length());
            found = true;
            break;
        }
    }

    if (! found)
    {
        const int at = path.indexOfChar (3, separator);
        if (at < 0)
            return false;
        relative = path.substring (at + 1);
    }

    if (relative.containsChar (separator))
    {
        juce::StringArray pieces;
        pieces.addTokens (relative, juce::String::charToString (separator), "\"");
        pieces.remove (pieces.size() - 1);
        for (auto& piece : pieces)
            folders.add (folderNodeName (piece));
    }

    if (relative.startsWithIgnoreCase ("Waveshell"))
        folders.add ("Waves");

    return true;
}

juce::ValueTree QLPlugInDatabase::listPlugIns (int includeInstruments)
{
    juce::ValueTree tree;
    {
        const std::lock_guard<std::mutex> guard (store->cacheLock);
        tree = store->plugInTree;
    }

    if (! tree.isValid())
    {
        tree = juce::ValueTree ("vst");
        bool ok = true;

        auto select = store->prepare (listPlugInsSQL);
        if (select == nullptr)
        {
            juce::Logger::writeToLog (juce::String ("Failed on query:") + listPlugInsSQL);
            ok = false;
        }
        else
        {
            // A node type must be a valid identifier: a folder piece without an allowed character
            // is named "_".
            auto childOf = [] (juce::ValueTree parent, const juce::String& type)
            {
                const juce::Identifier name (type.isEmpty() ? juce::String ("_") : type);
                auto child = parent.getChildWithName (name);
                if (! child.isValid())
                {
                    child = juce::ValueTree (name);
                    parent.appendChild (child, nullptr);
                }
                return child;
            };

            try
            {
                for (auto row = select->executeAndFetchRow(); ! row.empty(); row = select->fetchRow())
                {
                    const auto path = sqliteRowGetString (row, 0);
                    const auto product = sqliteRowGetString (row, 1);
                    const auto manufacturer = sqliteRowGetString (row, 3);
                    const int outputs = sqliteRowGetInt (row, 4);
                    const auto type = sqliteRowGetString (row, 6);

                    juce::ValueTree parent;
                    juce::String name;

                    if (type == "VST" || type == "VST3" || type.isEmpty())
                    {
                        juce::StringArray folders;
                        if (! getTreeFolders (path, folders))
                        {
                            juce::Logger::writeToLog ("jassert: no place in the plug-in tree for " + path);
                            continue;
                        }
                        parent = childOf (tree, "VST");
                        for (auto& folder : folders)
                            parent = childOf (parent, folder);
                        name = product + " (" + juce::String (outputs) + " Out)";
                    }
                    else if (type == "AudioUnit")
                    {
                        if (manufacturer == "Waves" && outputs == 1)
                            continue;
                        parent = childOf (childOf (tree, "AU"), manufacturer);
                        name = "AU:" + product;
                    }
                    else
                    {
                        continue;
                    }

                    juce::ValueTree entry ("entry");
                    entry.setProperty ("path", path, nullptr);
                    entry.setProperty ("name", name, nullptr);
                    entry.setProperty ("id", sqliteRowGetString (row, 2), nullptr);
                    entry.setProperty ("manufacturer", manufacturer, nullptr);
                    entry.setProperty ("numOutputChannels", juce::String (outputs), nullptr);
                    entry.setProperty ("plugincategory", sqliteRowGetString (row, 5), nullptr);
                    entry.setProperty ("plugintype", type, nullptr);
                    entry.setProperty ("issynth", sqliteRowGetInt (row, 7) != 0, nullptr);
                    entry.setProperty ("identifier", sqliteRowGetString (row, 8), nullptr);
                    parent.appendChild (entry, nullptr);
                }
            }
            catch (...)
            {
                select->reset();
            }

            if (tree.getNumChildren() > 0)
                sortPlugInTree (tree);
        }

        const std::lock_guard<std::mutex> guard (store->cacheLock);
        store->plugInTree = tree;
        if (! ok)
            return {};
    }

    if (includeInstruments != 0 || tree.getNumChildren() == 0)
        return tree;

    auto copy = tree.createCopy();
    std::function<void (juce::ValueTree)> removeInstruments = [&] (juce::ValueTree node)
    {
        for (int i = node.getNumChildren(); --i >= 0;)
        {
            auto child = node.getChild (i);
            if (child.hasType ("entry") && (bool) child.getProperty ("issynth"))
                node.removeChild (i, nullptr);
            else
                removeInstruments (child);
        }
    };
    removeInstruments (copy);
    return copy;
}
