/*
 * Makes server controllers through an installed maker, turns failed calls into log lines and
 * signals, and works two server-side stores: the transfer log in `ql_logs` and the permission
 * document in `ql_permissions`. The error state belongs to the connection's last call, so the
 * connection's lock is held from a statement until its error has been read. A log row is written
 * in a fixed order: database, widening, tables, schema row, then one prepared insert. The
 * permission text is fetched under the lock and parsed after the lock is released, into nested
 * objects of database, group and permission.
 */
#include "mysql/handler/MySQLHandler.h"

#include "foundation/formats/QLJuceXml.h"
#include "foundation/values/QLCFDictionary.h"
#include "mysql/client/MySQLStatement.h"
#include "mysql/handler/MySQLWideText.h"
#include "platform/text/QLUTF8Text.h"

#include <mysql.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace
{
// The maker lives in a function-local static, so it is constructed on first use. An installer that
// runs during static initialisation of another unit therefore finds it ready, which a plain global
// would not guarantee.
MySQLHandler::Maker& qlMySQLHandlerMaker()
{
    static MySQLHandler::Maker maker;
    return maker;
}
}

// An empty std::function tests false, so before setMaker has run the caller gets a null pointer
// here instead of the exception that calling an empty function would throw.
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
        error = QLUTF8Text::toString (mysql_error (handle));
        return false;
    }

    if (auto* result = mysql_store_result (handle))
    {
        while (auto row = mysql_fetch_row (result))
        {
            // The lengths describe the row just fetched and are valid only until the next fetch.
            // With them the text is taken by its byte count, so a value holding a zero byte is not
            // cut short there. A NULL column becomes an empty string, which keeps one entry per
            // row.
            const auto* lengths = mysql_fetch_lengths (result);
            values.add (row[0] != nullptr ? QLUTF8Text::toString (row[0], (int) lengths[0]) : juce::String());
        }
        mysql_free_result (result);
    }

    return true;
}

// The text an element opens with (the name before its child elements).
juce::String qlHandlerLeadingText (const juce::XmlElement& element)
{
    // Only a text node in first place counts. An element that opens with a child element gives an
    // empty name, even when text follows later, and both loops over the permission document treat
    // an empty name as unnamed.
    const auto* first = element.getFirstChildElement();
    return first != nullptr && first->isTextElement() ? first->getText().trim() : juce::String();
}

juce::String qlHandlerUserAgent()
{
    // There is no application object in a process that was not started as a JUCE application,
    // hence the fixed fallback. An application "Demo" of version 1.2 gives "Demo/Win32-1.2".
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        return app->getApplicationName() + "/Win32-" + app->getApplicationVersion();
    return "quillon/Win32";
}
}

juce::String MySQLHandler::checkError (const juce::String& caption)
{
    if (connection == nullptr)
        return {};

    // The number and the text are two separate reads of the connection's last call, and the lock
    // keeps other threads from changing them in between. A caller that needs its own statement's
    // error must already hold the lock since that statement; JUCE's critical section can be
    // entered again by the same thread.
    const juce::ScopedLock sl (connection->lock);

    const auto number = connection->getErrorNumber();
    if (number == 0)
        return {};

    // Composed before the ping below, because a ping is a client call of its own and replaces the
    // error number and text.
    const auto message = "Error Number:" + juce::String (number) + " Error String:" + connection->getErrorText()
                         + " Passed String:" + caption.substring (0, 100);
    juce::Logger::writeToLog (message);

    // A server that went away is shown once, not once per statement that meets it.
    const bool show = ! MySQLConnection::isLostConnectionError (number) || connection->takeOutageReport();

    if (auto* messages = juce::MessageManager::getInstanceWithoutCreating())
        if (show && messages->isThisTheMessageThread())
            serverError (message);

    // Server gone, lost, lost during the handshake: a ping lets the client reconnect.
    if (number == 2006 || number == 2013 || number == 2055)
        connection->ping();

    return message;
}

void MySQLHandler::writeTransferLog (MySQLHandler& handler, const juce::String& umid, const juce::File& destination,
                                     const juce::String& destinationName, boost::shared_ptr<QLCFDictionary> metadata,
                                     const juce::String& userName)
{
    auto connection = handler.connection;
    if (connection == nullptr || connection->getHandle() == nullptr)
    {
        jassertfalse;   // a transfer log without a connection
        return;
    }

    // Held to the end of the method, so that no other thread's statement comes between the steps
    // and the checkError call below sees the error of this method's statement.
    const juce::ScopedLock sl (connection->lock);

    connection->execute ("CREATE DATABASE if not exists `ql_logs` CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci");

    // A log that an older build made in utf8mb3 would keep "?" for every name beyond the Basic
    // Multilingual Plane.
    if (! std::exchange (handler.transferLogWidened, true))
        MySQLWideText::widen (*connection, "ql_logs");

    connection->execute ("CREATE TABLE if not exists `ql_logs`.`newxferlog` (`log_id` int(11) NOT NULL AUTO_INCREMENT,"
                         "`timestamp` datetime,`xfer_duration` real,`xfer_umid` text,`destfile` text,`dest_filename` text,"
                         "`dest_metadata` blob,`mac_path` tinyint,`xfer_source_filepath` text,`xfer_totalframes` integer,"
                         "`xfer_pitch` real,`xfer_regionin` real,`xfer_regionout` real,`xfer_spotasregion` tinyint,"
                         "`xfer_handlein` real,`xfer_handleout` real,`xfer_sr_diff` real,`xfer_sumtomono` tinyint,"
                         "`dbuuid` text,`dbrecid` text,`useragent` text,`username` text,`computer_name` text,"
                         "`ipaddress` varchar(512) default '',`macaddress` varchar(512) default '',"
                         "PRIMARY KEY (`log_id`), KEY `timestampindex` (`timestamp`)) ENGINE=MyISAM CHARACTER SET=utf8mb4 COLLATE=utf8mb4_general_ci");
    // Has to follow the table's creation directly, since it reads the error state of the last
    // call. With another statement in between, a refused creation would go unreported.
    handler.checkError ("Create Logs");
    connection->execute ("CREATE TABLE IF NOT EXISTS `ql_logs`.`xferschema` (`schema` TEXT NOT NULL,`version` INTEGER) "
                         "ENGINE=MyISAM CHARACTER SET=utf8mb4 COLLATE=utf8mb4_general_ci;");

    auto* app = juce::JUCEApplicationBase::getInstance();

    // A version that cannot be read leaves the schema row alone; the log row is still written.
    if (auto version = connection->prepare ("select `version` from `ql_logs`.`xferschema`"))
    {
        // An empty text from execute means success. Then there are three cases: no row yet inserts
        // one with version 0, a row with version 0 is left alone, and a row with another version,
        // say 3, is set back to 0.
        if (version->execute().isEmpty())
        {
            if (auto row = version->fetchRowDictionary())
            {
                if (row->getInt ("version", 0) != 0)
                    connection->execute ("UPDATE `ql_logs`.`xferschema` SET `version` =" + juce::String (0));
            }
            else if (auto insert = connection->prepare ("INSERT into `ql_logs`.`xferschema` (`schema`,`version`) VALUES (?,0)"))
            {
                // The name goes in as a bound text: an application name is no SQL.
                insert->bind (1, app != nullptr ? app->getApplicationName() : juce::String ("quillon"));
                insert->execute();
            }
        }
    }

    juce::MemoryBlock metadataBytes;
    if (metadata != nullptr)
    {
        const auto text = metadata->toText();
        if (text.isNotEmpty())
            metadataBytes.append (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    // NOW() takes no placeholder, so from `destfile` on the bind index is one less than the
    // column's position: `destfile` is the third column but index 2, `username` the twelfth but
    // index 11. A column added in the middle shifts every bind after it.
    auto insert = connection->prepare ("INSERT INTO `ql_logs`.`newxferlog` (`xfer_umid`,`timestamp`,`destfile`,`dest_filename`, `mac_path`,"
                                       "`dest_metadata`, `dbuuid`,`dbrecid`,`xfer_duration`,`xfer_source_filepath`,`useragent`,`username`)"
                                       " VALUES (?,NOW(),?,?,?,?,?,?,?,?,?,?)");
    if (insert == nullptr)
        return;

    insert->bind (1, umid);
    insert->bind (2, destination.getFullPathName());
    insert->bind (3, destinationName);
    insert->bind (4, 0);

    // Bytes are present only when metadata is not null and its text is not empty, so this test
    // also guards the metadata pointer used inside. Both branches bind 5 to 9, which keeps all
    // eleven placeholders filled.
    if (metadataBytes.getSize() > 0)
    {
        insert->bindMemoryBlock (5, metadataBytes);
        const auto libraryUUID = metadata->getString ("_XferDBUUID");
        // The record id has a meaning only within the library that the UUID names, so without a
        // UUID it is written as 0 even when the metadata holds one.
        if (libraryUUID.isNotEmpty())
        {
            insert->bind (6, libraryUUID);
            insert->bind (7, metadata->getInt ("_XferRecID", 0));
        }
        else
        {
            insert->bind (6, juce::var());
            insert->bind (7, 0);
        }
        insert->bind (8, metadata->getFloat ("_Time", 0.0f));
        insert->bind (9, metadata->getString ("_XferSourceFilePath", {}));
    }
    else
    {
        insert->bind (5, juce::var());
        insert->bind (6, juce::var());
        insert->bind (7, 0);
        insert->bind (8, 0);
        insert->bind (9, juce::var());
    }

    insert->bind (10, qlHandlerUserAgent());
    insert->bind (11, userName);
    insert->execute();
}

juce::var MySQLHandler::readPermissionDocument (MySQLHandler& handler)
{
    auto connection = handler.connection;
    if (connection == nullptr)
        return {};

    juce::StringArray rows;
    juce::String error;
    {
        // The lock covers the handle, the query and its error text. It ends with this block, so
        // parsing the document does not hold up other users of the connection.
        const juce::ScopedLock sl (connection->lock);
        auto* handle = connection->getHandle();

        if (handle == nullptr)
            return {};

        if (! qlHandlerQueryColumn (handle, "select `xmlPermissions` from `ql_permissions`.`permissions`", rows, error))
        {
            juce::Logger::writeToLog ("Read Permissions: " + error);
            // No permission database is the usual state of a server without groups.
            if (! error.containsIgnoreCase ("doesn't exist") && ! error.containsIgnoreCase ("Unknown database"))
                handler.serverError (error);
            return {};
        }
    }

    // The document is exactly one row. With two or more there is no telling which one applies, so
    // the result is void, the same as for none.
    if (rows.size() != 1 || rows[0].isEmpty())
        return {};
    return permissionsFromDocument (rows[0]);
}

// Walks dbName elements, their groupName children and the permissions element in each. A dbName
// opening with "main", holding a group "editors" whose permissions contain an element canEdit with
// the text "true", gives main -> editors -> canEdit = true. A name that occurs twice keeps the
// later entry, because setProperty replaces the earlier one.
juce::var MySQLHandler::permissionsFromDocument (const juce::String& xmlText)
{
    const auto document = parseJuceXml (xmlText);
    if (document == nullptr)
        return {};

    auto* databases = new juce::DynamicObject();
    // The var takes a reference to the new object at once and so owns it; the raw pointer stays
    // valid for as long as result lives.
    juce::var result (databases);

    for (auto* entry : document->getChildIterator())
    {
        if (! entry->hasTagName ("dbName"))
            continue;

        const auto databaseName = qlHandlerLeadingText (*entry);
        if (databaseName.isEmpty())
            continue;

        // Counted from the start: what is made for an unnamed group is dropped with it.
        juce::DynamicObject::Ptr groups (new juce::DynamicObject());

        for (auto* group : entry->getChildWithTagNameIterator ("groupName"))
        {
            juce::DynamicObject::Ptr grants (new juce::DynamicObject());

            if (auto* permissions = group->getChildByName ("permissions"))
                for (auto* permission : permissions->getChildIterator())
                    if (! permission->isTextElement())
                        grants->setProperty (permission->getTagName(), permission->getAllSubText().trim() == "true");

            const auto groupName = qlHandlerLeadingText (*group);
            if (groupName.isNotEmpty())
                groups->setProperty (groupName, juce::var (grants.get()));
        }

        databases->setProperty (databaseName, juce::var (groups.get()));
    }

    return result;
}
