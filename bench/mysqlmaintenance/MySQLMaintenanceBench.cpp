// The controller's maintenance of a large MySQL library after the server went away: a library of
// 1,000,000 records (two facets, tag links) on a MariaDB of the run's own, whose `multitags`
// table is left crashed by killing the server in the middle of a long write, whose facet tables
// hold values stored twice (a library written by clients before values were kept once) and
// whose picture links have no index yet.
//
// Timed, with the program's own time-outs (the 30 s read bound, the maintenance bound):
//  - the recovery of a connected controller at its next write after the server's restart: the
//    check of the library's tables, the repair of the crashed one and the whole write, beside the
//    mysql client's CHECK TABLE ... FAST, CHECK TABLE ... MEDIUM and REPAIR TABLE of an identical
//    copy of the crashed table;
//  - selecting the library in a new controller, which indexes the picture links, merges the twin
//    values and keys the facet tables, beside the mysql client's CREATE INDEX and the same merge
//    as three set-wise statements on an identical copy of the library.
// It says whether the write was done without a lost link shown, whether the tables were checked
// once (no new check at the next write), whether the user was told of the repair, and whether
// the selection kept its link.
//
// The server runs in a fresh folder under the temporary folder, removed at the end; it leaves the
// repair of a crashed table to its clients unless QL_BENCH_SERVER_RECOVERS is set, and
// QL_BENCH_SHOW_SQL prints the statements of the recovery and the slow ones of the selection:
//   build/bench/mysqlmaintenance/bench_mysqlmaintenance [records] [millions of tag rows before the crash]

#include "BenchSupport.h"

#include "app/preferences/QLApplication.h"
#include "foundation/values/QLCFDictionary.h"
#include "mysql/controller/QLMySQLController.h"
#include "scripting/mainstate/QLLua.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <unistd.h>

namespace
{
using qlbench::nowMs;

const char* const database = "qlbench_maintenance";
const char* const reference = "qlbench_reference";

const char* const libraryTemplate = R"LUA(
databaseOptions = { allowVoting = false }

function databaseOptions:buildTable (name)
    createField ("Description", 0)
    createField ("Category", 255)
    createField ("Library", 255)
    createField ("Keywords", 0)
end

function databaseOptions:getIndexes (name)
    return { "Description", "Keywords" }
end

function databaseOptions:buildNormaledTables (name)
    createNormaledField ("Library", 255)
    createNormaledField ("Category", 255)
end
)LUA";

/** A MariaDB server in the run's folder, on a socket there, that the benchmark kills and starts
    again. */
struct OwnServer
{
    juce::File folder;
    juce::String socket;
    std::unique_ptr<juce::ChildProcess> server;

    juce::File data() const  { return folder.getChildFile ("data"); }

    bool install()
    {
        socket = folder.getChildFile ("sock").getFullPathName();
        juce::StringArray command { "mariadb-install-db", "--no-defaults", "--datadir=" + data().getFullPathName(),
                                    "--auth-root-authentication-method=normal", "--tmpdir=" + folder.getFullPathName() };
        if (getuid() == 0)
            command.add ("--user=root");

        juce::ChildProcess installer;
        if (! installer.start (command) || ! installer.waitForProcessToFinish (300000) || installer.getExitCode() != 0)
        {
            std::printf ("mariadb-install-db failed: %s\n", installer.readAllProcessOutput().toRawUTF8());
            return false;
        }
        return true;
    }

    bool start()
    {
        juce::StringArray command { "mariadbd", "--no-defaults", "--datadir=" + data().getFullPathName(), "--socket=" + socket, "--skip-networking",
                                    "--pid-file=" + folder.getChildFile ("pid").getFullPathName(),
                                    "--log-error=" + folder.getChildFile ("error.log").getFullPathName(), "--tmpdir=" + folder.getFullPathName(),
                                    "--key-buffer-size=256M" };
        // Unless QL_BENCH_SERVER_RECOVERS is set (the server's own default, which checks and
        // repairs a MyISAM table that was left open when it opens it), the server repairs no
        // table by itself: what a killed server left is for its clients to find.
        if (std::getenv ("QL_BENCH_SERVER_RECOVERS") == nullptr)
            command.add ("--myisam-recover-options=OFF");
        if (getuid() == 0)
            command.add ("--user=root");

        server = std::make_unique<juce::ChildProcess>();
        if (! server->start (command, 0))
            return false;

        for (int i = 0; i < 1200; ++i)
        {
            if (admin ("ping"))
                return true;
            juce::Thread::sleep (100);
        }

        std::printf ("the server did not start; see %s\n", folder.getChildFile ("error.log").getFullPathName().toRawUTF8());
        return false;
    }

    void kill()
    {
        if (server != nullptr)
        {
            server->kill();
            server->waitForProcessToFinish (60000);
        }
    }

    void stop()
    {
        if (server != nullptr && server->isRunning())
        {
            admin ("shutdown");
            if (! server->waitForProcessToFinish (120000))
                kill();
        }
    }

    bool admin (const char* command) const
    {
        juce::ChildProcess tool;
        return tool.start (juce::StringArray { "mariadb-admin", "--no-defaults", "-S", socket, "-uroot", command }, 0)
               && tool.waitForProcessToFinish (10000) && tool.getExitCode() == 0;
    }

    /** The mysql client's rows of the statements (columns joined by "|"; the library is the
        default database, for the sequence tables), and how long it took. */
    juce::StringArray client (const juce::String& sql, double* tookMs = nullptr) const
    {
        juce::ChildProcess tool;
        const auto started = nowMs();
        juce::StringArray rows;
        if (tool.start (juce::StringArray { "mysql", "--no-defaults", "-S", socket, "-uroot", "--batch", "--raw", "--skip-column-names", database, "-e", sql },
                        juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        {
            rows.addLines (tool.readAllProcessOutput());
            tool.waitForProcessToFinish (-1);
        }
        if (tookMs != nullptr)
            *tookMs = nowMs() - started;
        rows.removeEmptyStrings();
        for (auto& row : rows)
            row = row.replaceCharacter ('\t', '|');
        return rows;
    }

    juce::String value (const juce::String& sql) const  { return client (sql).joinIntoString ("\n"); }
};

/** The program's log lines: kept (with when they came) and printed when asked. */
struct TimedLog : public juce::Logger
{
    struct Line { double at; juce::String text; };
    std::vector<Line> lines;
    juce::CriticalSection lock;

    void logMessage (const juce::String& message) override
    {
        const juce::ScopedLock sl (lock);
        lines.push_back ({ nowMs(), message });
    }

    /** When the first (or the last) line containing the text came after `after`, 0 when none
        did. */
    double when (const juce::String& text, double after = 0.0, bool last = false)
    {
        const juce::ScopedLock sl (lock);
        double found = 0.0;
        for (const auto& line : lines)
            if (line.at >= after && line.text.contains (text))
            {
                found = line.at;
                if (! last)
                    break;
            }
        return found;
    }
};

/** The statements the connection sent, with when each was sent. */
struct Sent
{
    double at;
    juce::String sql;
};

double firstSent (const std::vector<Sent>& sent, const juce::String& prefix, double after = 0.0)
{
    for (const auto& s : sent)
        if (s.at >= after && s.sql.startsWith (prefix))
            return s.at;
    return 0.0;
}

int countSent (const std::vector<Sent>& sent, const juce::String& prefix)
{
    int n = 0;
    for (const auto& s : sent)
        n += s.sql.startsWith (prefix) ? 1 : 0;
    return n;
}

QLDatabaseController::Record newRecord (int i)
{
    auto record = boost::make_shared<QLCFDictionary>();
    record->setString ("/Libraries/New/sound" + juce::String (i) + ".wav", "FilePath");
    record->setString ("sound" + juce::String (i) + ".wav", "Filename");
    record->setString ("/Libraries/New", "Pathname");
    record->setString ("a sound written after the outage", "Description");
    record->setString ("Library 3", "Library");
    record->setString ("Category 7", "Category");
    record->setString ("door|wood", "_TagsCategory");
    return record;
}

/** Kills the server while a long write of another client fills `multitags`, once it has added
    the bytes given to its data file, and starts it again: the table is left marked as crashed. */
bool crashMultitags (OwnServer& server, juce::int64 added)
{
    const auto file = server.data().getChildFile (database).getChildFile ("multitags.MYD");
    const auto bytes = file.getSize() + added;

    juce::ChildProcess writer;
    if (! writer.start (juce::StringArray { "mysql", "--no-defaults", "-S", server.socket, "-uroot", database, "-e",
                                             "insert into multitags (tag_name, tag_type) select concat('tag ', seq), 'Category' from seq_1_to_200000000" },
                        0))
        return false;

    const auto deadline = nowMs() + 1800000.0;
    while (file.getSize() < bytes && nowMs() < deadline && writer.isRunning())
        juce::Thread::sleep (20);

    const auto reached = file.getSize();
    server.kill();
    writer.waitForProcessToFinish (60000);
    if (reached < bytes)
    {
        std::printf ("the write into multitags stopped at %lld bytes\n", (long long) reached);
        return false;
    }
    return server.start();
}

bool ok (const OwnServer& server, const juce::String& sql)
{
    const auto rows = server.client (sql);
    for (const auto& row : rows)
        if (row.startsWith ("ERROR"))
        {
            std::printf ("failed: %s\n  %s\n", row.toRawUTF8(), sql.substring (0, 300).toRawUTF8());
            return false;
        }
    return true;
}

/** The merge of the values stored twice in rdb_<facet> of the schema, set-wise: the records'
    links moved to each value's first row, the other rows deleted, the unique key added. */
juce::String setWiseMerge (const juce::String& schema, const juce::String& facet)
{
    const auto table = "`" + schema + "`.`rdb_" + facet + "`";
    const auto twins = "(select r.`RecID` as `id`, k.`keep` from " + table + " r join (select min(`RecID`) as `keep`, `" + facet + "` as v from " + table
                       + " where `" + facet + "` is not null group by `" + facet + "` having count(*) > 1) k on r.`" + facet
                       + "` = k.v and r.`RecID` <> k.`keep`)";
    return "update `" + schema + "`.`metadata` m join " + twins + " t on m.`_" + facet + "Link` = t.`id` set m.`_" + facet + "Link` = t.`keep`;"
           + " delete r from " + table + " r join " + twins + " t on r.`RecID` = t.`id`;"
           + " alter table " + table + " add unique key `" + facet + "_unique` (`" + facet + "`);";
}

double seconds (double ms)  { return ms / 1000.0; }

void line (const char* what, double programMs, double referenceMs)
{
    std::printf ("  %-34s %9.2f s   reference %9.2f s   ratio %6.2f\n", what, seconds (programMs), seconds (referenceMs),
                 referenceMs > 0.0 ? programMs / referenceMs : 0.0);
}
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const int recordCount = argc > 1 ? juce::jmax (1000, std::atoi (argv[1])) : 1000000;
    // The crashed table: the tag rows it holds before (5,000 unless given, in millions), and what
    // the cut-off write adds to its data file (about 30 bytes a tag row: two rows a record).
    const int tagRows = argc > 2 ? juce::jmax (1, std::atoi (argv[2])) * 1000000 : 5000;
    const auto crashBytes = std::max ((juce::int64) 1 << 20, (juce::int64) recordCount * 60);

    const auto run = qlbench::runFolder ("qlbench-mysqlmaintenance");
    QLApplication::setSupportFolderOverride (run.getChildFile ("support"));
    run.getChildFile ("support").createDirectory();

    int status = 1;
    {
        OwnServer server;
        server.folder = run.getChildFile ("server");
        server.folder.createDirectory();

        TimedLog log;
        juce::Logger::setCurrentLogger (&log);

        auto bench = [&]() -> int
        {
            if (! server.install() || ! server.start())
                return 1;

            auto app = QLApplication::getInstance();
            app->setLanguage ("en");
            if (QLLua::getInstance()->runString (libraryTemplate) != 0)
            {
                std::printf ("the library template does not run\n");
                return 1;
            }

            // The program's own bounds: every answer within 30 s, maintenance within its own.
            auto connection = MySQLConnection::getInstance();
            const auto bounds = connection->getTimeouts();
            if (const auto error = connection->connect ("localhost", "root", "", server.socket); error.isNotEmpty())
            {
                std::printf ("connect: %s\n", error.toRawUTF8());
                return 1;
            }

            auto controller = boost::make_shared<QLMySQLController> (connection);
            controller->setUploadWaveforms (false);
            juce::StringArray errorsShown, noticesShown;
            controller->serverError.connect ([&errorsShown] (const juce::String& text) { errorsShown.add (text); });
            controller->serverNotice.connect ([&noticesShown] (const juce::String& text) { noticesShown.add (text); });
            if (controller->createDatabase (database, "Effects", false).failed())
            {
                std::printf ("the library cannot be created\n");
                return 1;
            }

            //======================================================================================
            std::printf ("building a library of %d records...\n", recordCount);
            auto started = nowMs();
            const auto db = juce::String ("`") + database + "`.";
            const auto n = juce::String (recordCount);

            // An older library: its facet tables without the key that keeps one row per value,
            // its picture links without their index.
            for (const auto* facet : { "Library", "Category" })
                if (! ok (server, "alter table " + db + "`rdb_" + facet + "` drop key `" + facet + "_unique`"))
                    return 1;
            if (! ok (server, "alter table " + db + "`metadata` drop index `_PictureLinkindex`"))
                return 1;

            // 40 libraries and 250 categories, each stored twice; the records link to both rows
            // of a value, half to each.
            if (! ok (server, "insert into " + db + "`rdb_Library` (`Library`) select concat('Library ', seq % 40) from seq_0_to_79 order by seq;"
                              " insert into " + db + "`rdb_Category` (`Category`) select concat('Category ', seq % 250) from seq_0_to_499 order by seq;"
                              " insert into " + db + "`metadata` (`FilePath`, `Filename`, `Pathname`, `_FilePathHash`, `_UMID`, `Description`, `Keywords`,"
                              " `Library`, `Category`, `_LibraryLink`, `_CategoryLink`)"
                              " select concat('/Libraries/Folder', seq % 2000, '/Sound ', seq, '.wav'), concat('Sound ', seq, '.wav'),"
                              " concat('/Libraries/Folder', seq % 2000), sha1(seq), md5(seq), concat('sound number ', seq, ' of the library'),"
                              " concat('word', seq % 997, ' word', seq % 13), concat('Library ', seq % 40), concat('Category ', seq % 250),"
                              " 1 + seq % 40 + 40 * (seq div 40 % 2), 1 + seq % 250 + 250 * (seq div 250 % 2) from seq_1_to_" + n + ";"
                              " insert into " + db + "`multitags` (`tag_name`, `tag_type`) select concat('tag', seq), 'Category' from seq_1_to_"
                              + juce::String (tagRows) + ";"
                              " insert into " + db + "`multitagshash` (`id`, `ids`) select 1 + (seq * 7) % 5000, seq from seq_1_to_" + n + ";"
                              " insert into " + db + "`multitagshash` (`id`, `ids`) select 1 + (seq * 13) % 5000, seq from seq_1_to_" + n + ";"))
                return 1;

            std::printf ("  built in %.0f s\n", seconds (nowMs() - started));

            // The same library for the set-wise merge of the reference.
            started = nowMs();
            if (! ok (server, "create database `" + juce::String (reference) + "`"))
                return 1;
            for (const auto* table : { "metadata", "rdb_Library", "rdb_Category" })
                if (! ok (server, "create table `" + juce::String (reference) + "`.`" + table + "` like " + db + "`" + table + "`;"
                                  " insert into `" + reference + "`.`" + table + "` select * from " + db + "`" + table + "`"))
                    return 1;
            std::printf ("  copied for the reference in %.0f s\n", seconds (nowMs() - started));

            //======================================================================================
            std::printf ("killing the server during a long write into multitags...\n");
            controller->setReconnectWindow (60000);
            if (! crashMultitags (server, crashBytes))
                return 1;

            // The crashed table as the kill left it, for the mysql client to check and repair.
            for (const auto* extension : { ".frm", ".MYD", ".MYI" })
                server.data().getChildFile (database).getChildFile (juce::String ("multitags") + extension)
                    .copyFileTo (server.data().getChildFile (reference).getChildFile (juce::String ("multitags") + extension));

            double checkFastRef = 0, checkMediumRef = 0, repairRef = 0;
            const auto refTable = juce::String ("`") + reference + "`.`multitags`";
            const auto checkedRef = server.client ("check table " + refTable + " fast", &checkFastRef);
            std::printf ("  the copy of multitags: %s\n", checkedRef.joinIntoString ("; ").toRawUTF8());
            server.client ("check table " + refTable + " medium", &checkMediumRef);
            const auto repairedRef = server.client ("repair table " + refTable, &repairRef);
            const auto rowsAfterKill = server.value ("select count(*) from " + refTable);

            //======================================================================================
            std::printf ("the controller's next write meets the restarted server...\n");
            std::vector<Sent> sent;
            connection->setStatementObserver ([&sent] (const juce::String& sql) { sent.push_back ({ nowMs(), sql }); });

            started = nowMs();
            const auto written = controller->addRecord (newRecord (1), false, 0, false);
            const auto writeMs = nowMs() - started;
            // The notice goes through the message thread's queue.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (200);

            const auto checkAt = firstSent (sent, "CHECK TABLE", started);
            const auto repairAt = firstSent (sent, "REPAIR TABLE", started);
            const auto repairedAt = log.when ("which the server marked as crashed, repaired", started);
            const auto checks = countSent (sent, "CHECK TABLE");
            if (std::getenv ("QL_BENCH_SHOW_SQL") != nullptr)
                for (size_t i = 0; i < sent.size(); ++i)
                    std::printf ("  %8.2f s  %s\n", seconds ((i + 1 < sent.size() ? sent[i + 1].at : nowMs()) - sent[i].at), sent[i].sql.substring (0, 150).toRawUTF8());

            // The next write: no new check, no new repair.
            const auto again = controller->addRecord (newRecord (2), false, 0, false);
            const auto checksAfter = countSent (sent, "CHECK TABLE");
            connection->setStatementObserver (nullptr);

            //======================================================================================
            std::printf ("selecting the library in a new controller (picture links indexed, twin values merged)...\n");
            const auto sessionAfterRecovery = connection->getSessionId();
            auto second = boost::make_shared<QLMySQLController> (connection);
            second->setUploadWaveforms (false);
            std::vector<Sent> selecting;
            connection->setStatementObserver ([&selecting] (const juce::String& sql) { selecting.push_back ({ nowMs(), sql }); });
            started = nowMs();
            const auto selected = second->selectDatabase (database).wasOk();
            const auto selectMs = nowMs() - started;
            connection->setStatementObserver (nullptr);
            const auto mergeFrom = firstSent (selecting, "SELECT MIN(`RecID`) as `keep`");
            if (std::getenv ("QL_BENCH_SHOW_SQL") != nullptr)
                for (size_t i = 0; i < selecting.size(); ++i)
                {
                    const auto took = (i + 1 < selecting.size() ? selecting[i + 1].at : started + selectMs) - selecting[i].at;
                    if (took > 100.0)
                        std::printf ("  %8.2f s  %s\n", seconds (took), selecting[i].sql.substring (0, 150).toRawUTF8());
                }
            const auto keyedAt = log.when ("keeps one row per value", started, true);

            const auto indexFrom = firstSent (selecting, "create index _PictureLinkindex");
            const auto indexedAt = log.when ("picture links of " + juce::String (database) + " are indexed", started);

            double indexRef = 0, mergeRef = 0;
            server.client ("create index _PictureLinkindex on `" + juce::String (reference) + "`.`metadata` (_PictureLink)", &indexRef);
            server.client (setWiseMerge (reference, "Library") + " " + setWiseMerge (reference, "Category"), &mergeRef);

            //======================================================================================
            const auto twinsLeft = server.value ("select (select count(*) - count(distinct `Library`) from " + db + "`rdb_Library`)"
                                                 " + (select count(*) - count(distinct `Category`) from " + db + "`rdb_Category`)");
            const auto linksRight = server.value ("select count(*) from " + db + "`metadata` m join " + db + "`rdb_Category` c on c.`RecID` = m.`_CategoryLink`"
                                                  " where c.`Category` = m.`Category`");
            const auto sameAsReference = server.value ("select count(*) from " + db + "`metadata` a join `" + reference + "`.`metadata` b using (`RecID`)"
                                                       " where a.`_CategoryLink` = b.`_CategoryLink` and a.`_LibraryLink` = b.`_LibraryLink`");
            const auto multitagsNow = server.client ("check table " + db + "`multitags` medium");
            const auto pictureIndex = server.value ("select count(*) from information_schema.statistics where table_schema = '" + juce::String (database)
                                                    + "' and table_name = 'metadata' and index_name = '_PictureLinkindex'");

            std::printf ("\nmaintenance of %d records, multitags crashed with %s rows (read bound %d s, maintenance bound %d s)\n", recordCount,
                         rowsAfterKill.toRawUTF8(), bounds.readSeconds, bounds.maintenanceSeconds);
            line ("check of the library's tables", repairAt > 0 ? repairAt - checkAt : 0.0, checkFastRef + checkMediumRef);
            line ("repair of multitags", repairedAt > 0 ? repairedAt - repairAt : 0.0, repairRef);
            line ("the write that met the restart", writeMs, checkFastRef + checkMediumRef + repairRef);
            line ("twin merge when selecting", keyedAt > 0 && mergeFrom > 0 ? keyedAt - mergeFrom : 0.0, mergeRef);
            line ("picture-link index when selecting", indexedAt > 0 && indexFrom > 0 ? indexedAt - indexFrom : 0.0, indexRef);
            line ("selecting the library", selectMs, indexRef + mergeRef);
            std::printf ("  (reference: the mysql client's CHECK TABLE FAST %.2f s + MEDIUM %.2f s, REPAIR TABLE %.2f s (%s),\n"
                         "   the set-wise merge of both facets %.2f s)\n",
                         seconds (checkFastRef), seconds (checkMediumRef), seconds (repairRef), repairedRef.joinIntoString ("; ").toRawUTF8(), seconds (mergeRef));

            std::printf ("\nthe write after the restart: %s; the next write: %s\n", written > 0 ? "written" : "FAILED", again > 0 ? "written" : "FAILED");
            std::printf ("checks of the library: %d at the restart, %d more at the next write\n", checks, checksAfter - checks);
            std::printf ("errors shown: %d%s%s\n", errorsShown.size(), errorsShown.isEmpty() ? "" : ", the first: ", errorsShown[0].toRawUTF8());
            std::printf ("notices shown: %d%s%s\n", noticesShown.size(), noticesShown.isEmpty() ? "" : ": ", noticesShown[0].toRawUTF8());
            std::printf ("multitags now: %s\n", multitagsNow.joinIntoString ("; ").toRawUTF8());
            std::printf ("selecting: %s; picture links indexed: %s; values stored twice left: %s; records whose category link names their category: %s of %d;"
                         " links as the reference merge left them: %s\n",
                         selected ? "selected" : "FAILED", pictureIndex == "1" ? "yes" : "NO", twinsLeft.toRawUTF8(), linksRight.toRawUTF8(), recordCount + 2, sameAsReference.toRawUTF8());

            const bool recovered = written > 0 && again > 0 && errorsShown.isEmpty() && ! noticesShown.isEmpty() && checksAfter == checks && selected
                                   && twinsLeft == "0" && pictureIndex == "1" && connection->getSessionId() == sessionAfterRecovery;
            std::printf ("%s\n", recovered ? "the recovery completed" : "THE RECOVERY DID NOT COMPLETE");

            second.reset();
            controller.reset();
            connection->close();
            MySQLConnection::resetInstance();
            return recovered ? 0 : 2;
        };

        status = bench();
        server.stop();
        juce::Logger::setCurrentLogger (nullptr);
    }

    QLApplication::setSupportFolderOverride ({});
    run.deleteRecursively();
    return status;
}
