#include "../MySQLTestSupport.h"

#include "mysql/handler/MySQLHandler.h"

#include <boost/make_shared.hpp>

namespace qltest
{
namespace
{
/** The running application whose name and version the log row carries. */
struct TransferLogApp : public juce::JUCEApplication
{
    const juce::String getApplicationName() override     { return "QLTestApp"; }
    const juce::String getApplicationVersion() override  { return "9.8.7"; }
    void initialise (const juce::String&) override {}
    void shutdown() override {}
};

/** The server's fixed log database, made afresh by the first transfer and dropped at the end. */
struct MySQLTransferLogFixedNames : public MySQLServerFixture
{
    std::unique_ptr<TransferLogApp> application = std::make_unique<TransferLogApp>();
    boost::shared_ptr<MySQLHandler> handler;

    MySQLTransferLogFixedNames()
    {
        if (problem.isNotEmpty())
            return;
        connection->execute ("DROP DATABASE IF EXISTS `ql_logs`");
        handler = boost::make_shared<MySQLHandler> (connection);
    }

    ~MySQLTransferLogFixedNames() override
    {
        if (problem.isEmpty())
            connection->execute ("DROP DATABASE IF EXISTS `ql_logs`");
        handler.reset();
        application.reset();
    }

    /** The log row of the transfer, the named columns joined by "|" (NULL as "NULL"). */
    juce::String logRow (const juce::String& umid, const juce::String& columns)
    {
        const auto found = rows ("select " + columns + " from `ql_logs`.`newxferlog` where xfer_umid='" + umid + "'");
        return found.size() == 1 ? found[0] : juce::String ("rows: ") + juce::String (found.size());
    }
};

TEST_F (MySQLTransferLogFixedNames, TheFirstTransferMakesTheLogAndEachWritesOneRowOfWhatItKnows)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;

    // Without a record: no metadata, library or source, and zeros.
    handler->logTransfer ("u1", juce::File ("/xfer/door.wav"), "door.wav", nullptr, "editor-host.example");
    EXPECT_EQ (rows ("select `schema`, `version` from `ql_logs`.`xferschema`"), juce::StringArray ("QLTestApp|0"));
    EXPECT_EQ (logRow ("u1", "destfile, dest_filename, mac_path, dest_metadata, dbuuid, dbrecid, xfer_duration, xfer_source_filepath"),
               "/xfer/door.wav|door.wav|0|NULL|NULL|0|0|NULL");
    EXPECT_EQ (logRow ("u1", "useragent, username"), "QLTestApp/Win32-9.8.7|editor-host.example");
    EXPECT_EQ (logRow ("u1", "abs(timestampdiff(SECOND, `timestamp`, NOW())) < 120"), "1");

    // A record of no known library: its metadata, duration and source, no library.
    auto record = boost::make_shared<QLCFDictionary>();
    record->setString ("/library/door.wav", "_XferSourceFilePath");
    record->setFloat (2.5f, "_Time");
    record->setInt (42, "_XferRecID");
    handler->logTransfer ("u2", juce::File ("/xfer/door2.wav"), "door2.wav", record, "editor-host.example");
    EXPECT_EQ (logRow ("u2", "dbuuid, dbrecid, xfer_duration, xfer_source_filepath"), "NULL|0|2.5|/library/door.wav");
    EXPECT_EQ (logRow ("u2", "cast(dest_metadata as char)"), record->toText());

    // A record of a library: its identity and record id too.
    record->setString ("1234-uuid", "_XferDBUUID");
    handler->logTransfer ("u3", juce::File ("/xfer/door3.wav"), "door3.wav", record, "editor-host.example");
    EXPECT_EQ (logRow ("u3", "dbuuid, dbrecid"), "1234-uuid|42");

    EXPECT_EQ (rows ("select count(*) from `ql_logs`.`xferschema`"), juce::StringArray ("1"));
    EXPECT_EQ (rows ("select count(*) from `ql_logs`.`newxferlog`"), juce::StringArray ("3"));

    // A later version is set back to 0; the schema row stays one.
    connection->execute ("UPDATE `ql_logs`.`xferschema` SET `version`=5");
    handler->logTransfer ("u4", juce::File ("/xfer/door4.wav"), "door4.wav", nullptr, "editor-host.example");
    EXPECT_EQ (rows ("select `schema`, `version` from `ql_logs`.`xferschema`"), juce::StringArray ("QLTestApp|0"));
}

TEST_F (MySQLTransferLogFixedNames, ALogAnOlderBuildMadeInUtf8mb3IsWidenedBeforeTheFirstRowAHandlerWrites)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;

    handler->logTransfer ("u7", juce::File ("/xfer/door7.wav"), "door7.wav", nullptr, "editor-host.example");
    EXPECT_EQ (mysqlClient (socket, "ALTER DATABASE `ql_logs` CHARACTER SET utf8mb3;"
                                    " ALTER TABLE `ql_logs`.`newxferlog` CONVERT TO CHARACTER SET utf8mb3;"
                                    " ALTER TABLE `ql_logs`.`xferschema` CONVERT TO CHARACTER SET utf8mb3;"),
               juce::StringArray());
    const auto types = mysqlClient (socket, "select table_name, column_name, column_type from information_schema.columns"
                                            " where table_schema = 'ql_logs' order by 1, 2");

    // An emoji (four bytes), a CJK ideograph and an en dash (three bytes each).
    const auto name = juce::String (juce::CharPointer_UTF8 ("Bell \xf0\x9f\x94\x94 \xe2\x80\x93 \xe9\x90\x98.wav"));
    handler = boost::make_shared<MySQLHandler> (connection);
    handler->logTransfer ("u8", juce::File ("/xfer").getChildFile (name), name, nullptr, "editor-host.example");

    const auto hex = [] (const juce::String& text) { return juce::String::toHexString (text.toRawUTF8(), (int) text.getNumBytesAsUTF8(), 0).toUpperCase(); };
    EXPECT_EQ (mysqlClient (socket, "select hex(destfile), hex(dest_filename) from `ql_logs`.`newxferlog` where xfer_umid = 'u8'"),
               juce::StringArray (hex ("/xfer/" + name) + "|" + hex (name)));
    EXPECT_EQ (mysqlClient (socket, "select count(*) from information_schema.columns where table_schema = 'ql_logs' and character_set_name <> 'utf8mb4'"),
               juce::StringArray ("0"));
    EXPECT_EQ (mysqlClient (socket, "select table_name, column_name, column_type from information_schema.columns"
                                    " where table_schema = 'ql_logs' order by 1, 2"),
               types);
    EXPECT_EQ (logRow ("u7", "destfile"), "/xfer/door7.wav");
}

TEST_F (MySQLTransferLogFixedNames, AFailingLogStatementIsLoggedAndTheTransferGoesOn)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;

    // A log table of another layout refuses the row; a schema table without `version` cannot be read.
    connection->execute ("CREATE DATABASE `ql_logs`");
    connection->execute ("CREATE TABLE `ql_logs`.`newxferlog` (`other` int)");
    connection->execute ("CREATE TABLE `ql_logs`.`xferschema` (`schema` TEXT)");
    LogCapture log;
    handler->logTransfer ("u5", juce::File ("/xfer/door5.wav"), "door5.wav", nullptr, "editor-host.example");
    EXPECT_TRUE (log.contains ("newxferlog")) << log.lines().joinIntoString ("\n");
    EXPECT_EQ (rows ("select count(*) from `ql_logs`.`xferschema`"), juce::StringArray ("0"));
    EXPECT_EQ (rows ("select count(*) from `ql_logs`.`newxferlog`"), juce::StringArray ("0"));

    // Without a connection nothing is sent and nothing fails.
    connection->close();
    handler->logTransfer ("u6", juce::File ("/xfer/door6.wav"), "door6.wav", nullptr, "editor-host.example");
    EXPECT_EQ (connection->connect ("localhost", "root", "", socket), "");
}
}
}

// The permission document is the server's text: groups and databases without a name are left
// out, and what was made for them goes too (the fuzz target user_perms found every unnamed
// group's permissions leaked).
TEST (MySQLPermissionDocument, UnnamedGroupsAndDatabasesAreLeftOutWholly)
{
    const auto map = MySQLHandler::permissionsFromDocument (
        "<doc><dbName>Sounds<groupName><permissions><edit>true</edit></permissions></groupName>"
        "<groupName>editors<permissions><edit>true</edit><scan>no</scan></permissions></groupName></dbName>"
        "<dbName><groupName>x<permissions><edit>true</edit></permissions></groupName></dbName></doc>");
    ASSERT_NE (map.getDynamicObject(), nullptr);
    EXPECT_EQ (map.getDynamicObject()->getProperties().size(), 1);
    ASSERT_NE (map["Sounds"].getDynamicObject(), nullptr);
    EXPECT_EQ (map["Sounds"].getDynamicObject()->getProperties().size(), 1);
    EXPECT_TRUE ((bool) map["Sounds"]["editors"]["edit"]);
    EXPECT_FALSE ((bool) map["Sounds"]["editors"]["scan"]);
    EXPECT_TRUE (MySQLHandler::permissionsFromDocument ("<doc><dbName>unclosed").isVoid());
}
