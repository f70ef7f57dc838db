/*
 * Makes server controllers through an installable maker and holds two operations that work
 * directly on a handler's connection. writeTransferLog prepares the log database and its tables,
 * then adds one row through a prepared statement. readPermissionDocument fetches one XML text and
 * turns it into nested objects. Both take the connection's lock before they ask for the client
 * handle, and the query helpers above them rely on that, as they take no lock themselves.
 */
#include "mysql/services/MySQLHandler.h"

#include "foundation/values/QLCFDictionary.h"

#include <mysql.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// A function-local static is built on first use, so setMaker works even while other statics are
// still being initialised.
MySQLHandler::Maker& qlMySQLHandlerMaker()
{
    static MySQLHandler::Maker maker;
    return maker;
}
}

// The maker is used without a lock, so setMaker must not run at the same time.
boost::shared_ptr<MySQLHandler> MySQLHandler::create (MySQLConnection::Ptr connection)
{
    const auto& maker = qlMySQLHandlerMaker();
    return maker ? maker (std::move (connection)) : nullptr;
}

void MySQLHandler::setMaker (Maker maker)
{
    qlMySQLHandlerMaker() = std::move (maker);
}

namespace
{
// Reads the first column of every row of a query; false (and the client's text) on failure.
bool qlHandlerQueryColumn (MYSQL* handle, const char* sql, juce::StringArray& values, juce::String& error)
{
    if (mysql_query (handle, sql) != 0)
    {
        error = juce::String::fromUTF8 (mysql_error (handle));
        return false;
    }

    // The whole result is fetched and freed here; one left unread would make the next query on
    // this handle fail.
    if (auto* result = mysql_store_result (handle))
    {
        while (auto row = mysql_fetch_row (result))
        {
            // A NULL column is kept as an empty string, so values gains one entry per row.
            const auto* lengths = mysql_fetch_lengths (result);
            values.add (row[0] != nullptr ? juce::String::fromUTF8 (row[0], (int) lengths[0]) : juce::String());
        }
        mysql_free_result (result);
    }

    return true;
}

// A failure is logged but not reported back, so the caller's next statement runs anyway. A
// statement that does return rows has them discarded, which leaves the handle ready for another
// query.
void qlHandlerExecute (MYSQL* handle, const juce::String& sql, const char* caption)
{
    if (mysql_query (handle, sql.toRawUTF8()) != 0)
        juce::Logger::writeToLog (juce::String ("Error Number: ") + juce::String ((int) mysql_errno (handle)) + " "
                                  + caption + ": " + juce::String::fromUTF8 (mysql_error (handle)));
    else if (auto* result = mysql_store_result (handle))
        mysql_free_result (result);
}

// Text bound to one parameter of a prepared statement; null when the value is void.
struct QLHandlerBindings
{
    // The binds point into the other vectors, one slot per placeholder. The vectors must therefore
    // keep their size, and the object must live until the statement has been executed. A copy
    // would still point at the original's values.
    std::vector<MYSQL_BIND> binds;
    std::vector<std::string> texts;
    std::vector<long long> integers;
    std::vector<double> reals;
    std::vector<my_bool> nulls;

    explicit QLHandlerBindings (size_t count) : binds (count), texts (count), integers (count), reals (count), nulls (count, 0)
    {
        // mysql_stmt_bind_param also reads the members that are not set below, so they must be
        // zero.
        for (auto& b : binds)
            std::memset (&b, 0, sizeof (b));
    }

    // The value is stored first, because bytes takes the address and size of the stored string.
    void text (size_t i, const juce::String& value)       { texts[i] = value.toStdString(); bytes (i, MYSQL_TYPE_STRING); }
    void blob (size_t i, const std::string& value)        { texts[i] = value; bytes (i, MYSQL_TYPE_BLOB); }
    void null (size_t i)                                  { nulls[i] = 1; binds[i].buffer_type = MYSQL_TYPE_NULL; binds[i].is_null = &nulls[i]; }
    void integer (size_t i, long long value)
    {
        integers[i] = value;
        binds[i].buffer_type = MYSQL_TYPE_LONGLONG;
        binds[i].buffer = &integers[i];
    }
    void real (size_t i, double value)
    {
        reals[i] = value;
        binds[i].buffer_type = MYSQL_TYPE_DOUBLE;
        binds[i].buffer = &reals[i];
    }

private:
    // The length pointer stays null, so the client takes the size from buffer_length, and zero
    // bytes inside a blob survive.
    void bytes (size_t i, enum_field_types type)
    {
        binds[i].buffer_type = type;
        binds[i].buffer = texts[i].data();
        binds[i].buffer_length = (unsigned long) texts[i].size();
    }
};

// The text an element opens with (the name before its child elements).
juce::String qlHandlerLeadingText (const juce::XmlElement& element)
{
    // An element that opens with a child element instead of text gives an empty name.
    const auto* first = element.getFirstChildElement();
    return first != nullptr && first->isTextElement() ? first->getText().trim() : juce::String();
}

juce::String qlHandlerUserAgent()
{
    // An application named App with version 1.2 gives App/Win32-1.2.
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        return app->getApplicationName() + "/Win32-" + app->getApplicationVersion();
    return "quillon/Win32";
}
}

// Works in a fixed order: create the database and tables, bring the schema version to 0, collect
// the values, insert the row. A failed step does not stop the later ones, and the caller is not
// told of it.
void MySQLHandler::writeTransferLog (MySQLHandler& handler, const juce::String& umid, const juce::File& destination,
                                     const juce::String& destinationName, boost::shared_ptr<QLCFDictionary> metadata,
                                     const juce::String& userName)
{
    auto connection = handler.connection;
    if (connection == nullptr)
        return;

    // Held to the end, since another thread could otherwise close or replace the handle between
    // two statements.
    const juce::ScopedLock sl (connection->lock);
    auto* handle = connection->getHandle();

    if (handle == nullptr)
    {
        jassertfalse;   // a transfer log without a connection
        return;
    }

    // These statements are sent on every call; once the database and tables exist they change
    // nothing.
    qlHandlerExecute (handle, "CREATE DATABASE if not exists `ql_logs`", "Create Logs");
    qlHandlerExecute (handle, "CREATE TABLE if not exists `ql_logs`.`newxferlog` (`log_id` int(11) NOT NULL AUTO_INCREMENT,"
                              "`timestamp` datetime,`xfer_duration` real,`xfer_umid` text,`destfile` text,`dest_filename` text,"
                              "`dest_metadata` blob,`mac_path` tinyint,`xfer_source_filepath` text,`xfer_totalframes` integer,"
                              "`xfer_pitch` real,`xfer_regionin` real,`xfer_regionout` real,`xfer_spotasregion` tinyint,"
                              "`xfer_handlein` real,`xfer_handleout` real,`xfer_sr_diff` real,`xfer_sumtomono` tinyint,"
                              "`dbuuid` text,`dbrecid` text,`useragent` text,`username` text,`computer_name` text,"
                              "`ipaddress` varchar(512) default '',`macaddress` varchar(512) default '',"
                              "PRIMARY KEY (`log_id`), KEY `timestampindex` (`timestamp`)) ENGINE=MyISAM DEFAULT CHARSET=utf8",
                      "Create Logs");
    qlHandlerExecute (handle, "CREATE TABLE IF NOT EXISTS `ql_logs`.`xferschema` (`schema` TEXT NOT NULL,`version` INTEGER) "
                              "ENGINE=MyISAM DEFAULT CHARSET=utf8;", "Create Logs");

    juce::StringArray versions;
    juce::String error;
    if (qlHandlerQueryColumn (handle, "select `version` from `ql_logs`.`xferschema`", versions, error))
    {
        // An empty table gets one row with version 0. If the first row holds another number, say
        // 2, the update sets it to 0, and having no where clause it does so for every row. A
        // stored 0 is left alone.
        if (versions.isEmpty())
        {
            auto* app = juce::JUCEApplicationBase::getInstance();
            const auto name = app != nullptr ? app->getApplicationName() : juce::String ("quillon");
            // The name goes in as a bound text: an application name is no SQL.
            if (auto* statement = mysql_stmt_init (handle))
            {
                const char* sql = "INSERT into `ql_logs`.`xferschema` (`schema`,`version`) VALUES (?,0)";
                QLHandlerBindings schemaBind (1);
                schemaBind.text (0, name);
                if (mysql_stmt_prepare (statement, sql, (unsigned long) std::strlen (sql)) == 0
                    && mysql_stmt_bind_param (statement, schemaBind.binds.data()) == 0)
                    mysql_stmt_execute (statement);
                mysql_stmt_close (statement);
            }
        }
        else if (versions[0].getIntValue() != 0)
        {
            qlHandlerExecute (handle, "UPDATE `ql_logs`.`xferschema` SET `version` =0", "Log Schema");
        }
    }
    else
    {
        juce::Logger::writeToLog ("Log Schema: " + error);
    }

    // Stays empty when there is no metadata or when its text is empty; both cases take the second
    // branch below.
    std::string metadataBytes;
    if (metadata != nullptr)
        metadataBytes = metadata->toText().toStdString();

    // Slots 0 to 10 follow the eleven question marks of the insert below. NOW() fills the
    // timestamp and takes no slot, so slot 1 is destfile. A column added or moved there needs the
    // same change here.
    QLHandlerBindings bind (11);
    bind.text (0, umid);
    bind.text (1, destination.getFullPathName());
    bind.text (2, destinationName);
    bind.integer (3, 0);

    if (! metadataBytes.empty())
    {
        bind.blob (4, metadataBytes);
        // A record id means something only within its library, so without a library id the row
        // gets NULL and record 0.
        const auto libraryUUID = metadata->getString ("_XferDBUUID");
        if (libraryUUID.isNotEmpty())
        {
            bind.text (5, libraryUUID);
            bind.integer (6, metadata->getInt ("_XferRecID", 0));
        }
        else
        {
            bind.null (5);
            bind.integer (6, 0);
        }
        bind.real (7, metadata->getFloat ("_Time", 0.0f));
        bind.text (8, metadata->getString ("_XferSourceFilePath", {}));
    }
    else
    {
        // Every placeholder still needs a value. The integer 0 for the duration is converted by
        // the server to the column's real type.
        bind.null (4);
        bind.null (5);
        bind.integer (6, 0);
        bind.integer (7, 0);
        bind.null (8);
    }

    bind.text (9, qlHandlerUserAgent());
    bind.text (10, userName);

    const char* insert = "INSERT INTO `ql_logs`.`newxferlog` (`xfer_umid`,`timestamp`,`destfile`,`dest_filename`, `mac_path`,"
                         "`dest_metadata`, `dbuuid`,`dbrecid`,`xfer_duration`,`xfer_source_filepath`,`useragent`,`username`)"
                         " VALUES (?,NOW(),?,?,?,?,?,?,?,?,?,?)";

    if (auto* statement = mysql_stmt_init (handle))
    {
        // The chain stops at the first failing call, and its text is read from the statement
        // before that is closed.
        if (mysql_stmt_prepare (statement, insert, (unsigned long) std::strlen (insert)) != 0
            || mysql_stmt_bind_param (statement, bind.binds.data()) != 0
            || mysql_stmt_execute (statement) != 0)
            juce::Logger::writeToLog ("Transfer Log: " + juce::String::fromUTF8 (mysql_stmt_error (statement)));
        mysql_stmt_close (statement);
    }
}

// The result is keyed by database name, then group name, then permission tag, with a bool at the
// end: sfx, then editors, then edit gives true. A void var comes back when there is no connection,
// the query fails or the XML does not parse.
juce::var MySQLHandler::readPermissionDocument (MySQLHandler& handler)
{
    auto connection = handler.connection;
    if (connection == nullptr)
        return {};

    juce::StringArray rows;
    juce::String error;
    {
        // The lock covers only the query; the XML is parsed from the copied rows after its
        // release.
        const juce::ScopedLock sl (connection->lock);
        auto* handle = connection->getHandle();

        if (handle == nullptr)
            return {};

        if (! qlHandlerQueryColumn (handle, "select `xmlPermissions` from `ql_permissions`.`permissions`", rows, error))
        {
            // The signal below fires on this thread with the connection's lock held, so a slot
            // must not wait for another thread that needs the connection.
            juce::Logger::writeToLog ("Read Permissions: " + error);
            // No permission database is the usual state of a server without groups.
            if (! error.containsIgnoreCase ("doesn't exist") && ! error.containsIgnoreCase ("Unknown database"))
                handler.serverError (error);
            return {};
        }
    }

    // The table is expected to hold one document; no row, several rows or an empty text all count
    // as no permissions.
    if (rows.size() != 1 || rows[0].isEmpty())
        return {};

    const auto document = juce::parseXML (rows[0]);
    if (document == nullptr)
        return {};

    // The var on the next line takes a counted reference, so the raw pointer stays usable as long
    // as result lives.
    auto* databases = new juce::DynamicObject();
    juce::var result (databases);

    for (auto* entry : document->getChildIterator())
    {
        if (! entry->hasTagName ("dbName"))
            continue;

        // An entry without a name is skipped. A later entry with the same name replaces the
        // earlier one together with all its groups.
        const auto databaseName = qlHandlerLeadingText (*entry);
        if (databaseName.isEmpty())
            continue;

        auto* groups = new juce::DynamicObject();

        for (auto* group : entry->getChildWithTagNameIterator ("groupName"))
        {
            auto* grants = new juce::DynamicObject();

            // After trimming, the text must be exactly true: TRUE or 1 stores false. A tag that is
            // absent gets no property at all, and a group without a permissions element is listed
            // with no grants.
            if (auto* permissions = group->getChildByName ("permissions"))
                for (auto* permission : permissions->getChildIterator())
                    if (! permission->isTextElement())
                        grants->setProperty (permission->getTagName(), permission->getAllSubText().trim() == "true");

            const auto groupName = qlHandlerLeadingText (*group);
            if (groupName.isNotEmpty())
                groups->setProperty (groupName, juce::var (grants));
        }

        databases->setProperty (databaseName, juce::var (groups));
    }

    return result;
}
