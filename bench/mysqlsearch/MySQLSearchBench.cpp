// Times the MySQL controller's search over a library of 1,000,000 synthetic records: one word,
// three words with a NOT, words with two facet pills and a duration range, and the same with a
// record list of 10,000 ids, each through searchOrderedByLibrary up to the replaced result list,
// beside the plain SQL of the same question on the same server: the words' MATCH ... AGAINST (the
// translator's text), with joins on the two facet tables, the duration range and the list's ids
// where the search has them; beside both, the program's own statement run alone. Then filling the temporary id table with 100,000 ids and one keystroke of
// suggestions over 20 facets of 100,000 values each. QL_BENCH_SHOW_SQL prints each search's SQL.
//
// The library is built once (a few minutes) in a MariaDB data folder kept beside this program
// (mysqlsearch-data), on a server that the benchmark starts on a socket there and stops at the
// end; later runs reuse it. QL_TEST_MARIADB_SOCKET names another server to use instead (root
// without a password; the library is then built there, also once).
//   build/bench/mysqlsearch/bench_mysqlsearch [repeats]

#include "BenchSupport.h"

#include "QLTestMariaDB.h"

#include "app/preferences/QLApplication.h"
#include "foundation/values/QLCFDictionary.h"
#include "mysql/controller/QLMySQLController.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace
{
constexpr int recordCount = 1000000;
constexpr int facetCount = 20;
constexpr int facetValues = 100000;
const char* const database = "qlbench_search";

using qlbench::nowMs;

/** A word of the synthetic vocabulary: "w" and four letters from the number (n below 26^4). */
juce::String word (int n)
{
    juce::String text ("w");
    for (int i = 0; i < 4; ++i, n /= 26)
        text << (char) ('a' + n % 26);
    return text;
}

/** The SQL of the same word, for the generator: 'w' and four letters of an expression. */
juce::String wordSQL (const juce::String& n)
{
    juce::String text ("CONCAT('w'");
    for (int i = 0, d = 1; i < 4; ++i, d *= 26)
        text << ",CHAR(97 + ((" << n << ") DIV " << d << ") % 26)";
    return text + ")";
}

juce::String facetName (int f)  { return "F" + juce::String (f + 1).paddedLeft ('0', 2); }

/** The local server of the data folder, started when the run has no other. */
struct LocalServer
{
    juce::File folder;
    juce::String socket;
    bool started = false;

    bool start (const juce::File& dataFolder)
    {
        folder = dataFolder;
        socket = folder.getChildFile ("sock").getFullPathName();
        const auto data = folder.getChildFile ("data");

        if (! data.getChildFile ("mysql").isDirectory())
        {
            folder.createDirectory();
            juce::ChildProcess install;
            if (! install.start (juce::StringArray { "mariadb-install-db", "--no-defaults", "--datadir=" + data.getFullPathName(),
                                                     "--auth-root-authentication-method=normal", "--tmpdir=" + folder.getFullPathName() })
                || ! install.waitForProcessToFinish (300000) || install.getExitCode() != 0)
            {
                std::printf ("mariadb-install-db failed: %s\n", install.readAllProcessOutput().toRawUTF8());
                return false;
            }
        }

        juce::StringArray command { "mariadbd", "--no-defaults", "--datadir=" + data.getFullPathName(), "--socket=" + socket, "--skip-networking",
                                    "--pid-file=" + folder.getChildFile ("pid").getFullPathName(),
                                    "--log-error=" + folder.getChildFile ("error.log").getFullPathName(), "--tmpdir=" + folder.getFullPathName(),
                                    "--key-buffer-size=512M", "--max-heap-table-size=256M", "--tmp-table-size=256M" };
        if (getuid() == 0)
            command.add ("--user=root");

        server = std::make_unique<juce::ChildProcess>();
        if (! server->start (command, 0))
            return false;

        for (int i = 0; i < 600; ++i)
        {
            if (ping())
                return started = true;
            juce::Thread::sleep (100);
        }

        std::printf ("the server did not start; see %s\n", folder.getChildFile ("error.log").getFullPathName().toRawUTF8());
        return false;
    }

    bool ping() const
    {
        juce::ChildProcess admin;
        return admin.start (juce::StringArray { "mariadb-admin", "--no-defaults", "-S", socket, "-uroot", "ping" }) && admin.waitForProcessToFinish (5000)
               && admin.getExitCode() == 0;
    }

    ~LocalServer()
    {
        if (! started)
            return;
        juce::ChildProcess admin;
        if (admin.start (juce::StringArray { "mariadb-admin", "--no-defaults", "-S", socket, "-uroot", "shutdown" }))
            admin.waitForProcessToFinish (60000);
        if (server != nullptr)
            server->waitForProcessToFinish (60000);
    }

    std::unique_ptr<juce::ChildProcess> server;
};

int countRows (MySQLConnection& connection, const juce::String& sql)
{
    if (auto result = connection.query (sql))
        if (auto row = result->fetchRowArray())
        {
            QLCFDictionary holder;
            holder.setValue (row->getValueAt (0), "n");
            return holder.getString ("n").getIntValue();
        }
    return -1;
}

bool run (MySQLConnection& connection, const juce::String& sql)
{
    connection.execute (sql);
    if (connection.getErrorNumber() != 0)
    {
        std::printf ("failed: %s\n  %s\n", connection.getErrorText().toRawUTF8(), sql.substring (0, 300).toRawUTF8());
        return false;
    }
    return true;
}

/** The library, built when it is missing or incomplete. */
bool buildLibrary (MySQLConnection& connection)
{
    const auto q = juce::String ("`") + database + "`.";

    // The keys, made after the rows (the server sorts them in one pass).
    auto addIndexes = [&connection]
    {
        std::printf ("indexing the library (once)...\n");
        juce::String indexes ("ALTER TABLE `metadata` ADD UNIQUE (`_FilePathHash`), ADD INDEX `_PictureLinkindex` (`_PictureLink`), ADD FULLTEXT KEY `search_index` (`Description`,`Keywords`)");
        for (int f = 0; f < facetCount; ++f)
            indexes << ", ADD INDEX `" << facetName (f) << "linkindex` (`_" << facetName (f) << "Link`)";
        return run (connection, indexes);
    };

    if (countRows (connection, "select count(*) from " + q + "`metadata`") == recordCount
        && countRows (connection, "select count(*) from " + q + "`rdb_" + facetName (facetCount - 1) + "`") == facetValues)
    {
        const bool indexed = countRows (connection, juce::String ("select count(*) from information_schema.statistics where table_schema = '") + database
                                                        + "' and table_name = 'metadata' and index_name = 'search_index'") > 0;
        return indexed || (connection.selectDatabase (database) && addIndexes());
    }

    std::printf ("building the library of %d records (once)...\n", recordCount);
    const auto started = nowMs();

    run (connection, juce::String ("DROP DATABASE IF EXISTS `") + database + "`");
    if (! run (connection, juce::String ("CREATE DATABASE `") + database + "` CHARACTER SET utf8")
        || ! connection.selectDatabase (database))
        return false;

    // The columns the search touches, as the library templates lay them out.
    juce::String columns ("`RecID` int(10) unsigned NOT NULL auto_increment, `Filename` varchar(512) NOT NULL, `Pathname` varchar(512) NOT NULL,"
                          "`FilePath` text NOT NULL, `_FilePathHash` varchar(62) NOT NULL, `Duration` varchar(10) NOT NULL default '',"
                          "`EntryDate` DOUBLE NOT NULL default '0', `_Time` FLOAT unsigned, `_PictureLink` int(10) unsigned NOT NULL default '0',"
                          "`Description` text, `Keywords` text");
    for (int f = 0; f < facetCount; ++f)
        columns << ", `" << facetName (f) << "` varchar(255), `_" << facetName (f) << "Link` INT UNSIGNED NOT NULL DEFAULT 0";
    columns << ", PRIMARY KEY (`RecID`)";

    if (! run (connection, "CREATE TABLE `metadata` (" + columns + ") ENGINE=MyISAM CHARACTER SET=utf8"))
        return false;

    for (auto* table : { "CREATE TABLE `artwork` (`RecID` int(10) unsigned NOT NULL auto_increment, `hash` TEXT(40) NOT NULL, PRIMARY KEY (`RecID`), "
                         "KEY `hashindex` (`hash`(40)), `Picture` MEDIUMBLOB) ENGINE=MyISAM CHARACTER SET=utf8",
                         "CREATE TABLE `playlists` (`RecID` int(10) unsigned NOT NULL auto_increment, PRIMARY KEY (`RecID`), "
                         "`playlistName` VARCHAR(62) NOT NULL default '') ENGINE=MyISAM CHARACTER SET=utf8",
                         "CREATE TABLE `links` (`playlistNameRecID` int(10) unsigned NOT NULL, `metadataRecID` int(10) unsigned NOT NULL) "
                         "ENGINE=MyISAM CHARACTER SET=utf8" })
        if (! run (connection, table))
            return false;

    // Facet values: "<facet> value <n> <word>", n from 1.
    for (int f = 0; f < facetCount; ++f)
    {
        const auto name = facetName (f);
        if (! run (connection, "CREATE TABLE `rdb_" + name + "` (`RecID` int(10) unsigned NOT NULL AUTO_INCREMENT, `" + name
                                   + "` varchar(255) DEFAULT NULL, `weighting` int(10) unsigned NOT NULL default '0', PRIMARY KEY (`RecID`), KEY `"
                                   + name + "_key` (`" + name + "`)) ENGINE=MyISAM DEFAULT CHARSET=utf8")
            || ! run (connection, "INSERT INTO `rdb_" + name + "` (`RecID`, `" + name + "`) SELECT seq, CONCAT('" + name + " value ', seq, ' ', "
                                      + wordSQL ("seq * 7 + " + juce::String (f)) + ") FROM seq_1_to_" + juce::String (facetValues)))
            return false;
    }

    // Records: two words of 200 common ones (each in about 1% of the records) and four rare
    // ones in the description, two rare ones in the keywords; facet links spread over the
    // values (the first two facets over 40 and 250 values, like libraries and categories).
    juce::String select ("SELECT seq, CONCAT('Sound ', seq, '.wav'), CONCAT('/Libraries/Folder', seq % 2000), CONCAT('/Libraries/Folder', seq % 2000, '/Sound ', seq, '.wav'), "
                         "SHA1(seq), (seq * 7919) % 600 / 10, CONCAT_WS(' ', ");
    select << wordSQL ("(seq * 31) % 200") << ", " << wordSQL ("(seq * 17 + 7) % 200") << ", " << wordSQL ("200 + (seq * 7919) % 400000") << ", "
           << wordSQL ("200 + (seq * 104729) % 400000") << ", " << wordSQL ("200 + (seq * 15485863) % 400000") << ", "
           << wordSQL ("200 + (seq * 32452843) % 400000") << "), CONCAT_WS(' ', " << wordSQL ("200 + (seq * 49979687) % 400000") << ", "
           << wordSQL ("200 + (seq * 67867967) % 400000") << ")";

    juce::String insert ("INSERT INTO `metadata` (`RecID`, `Filename`, `Pathname`, `FilePath`, `_FilePathHash`, `_Time`, `Description`, `Keywords`");
    for (int f = 0; f < facetCount; ++f)
    {
        const auto name = facetName (f);
        const auto cardinality = f == 0 ? 40 : f == 1 ? 250 : facetValues;
        const auto link = "1 + (seq * " + juce::String (2654435761LL % 1000003 + f) + ") % " + juce::String (cardinality);
        insert << ", `" << name << "`, `_" << name << "Link`";
        // The facet table's text of that value, written from the same formula.
        select << ", CONCAT('" << name << " value ', " << link << ", ' ', " << wordSQL ("(" + link + ") * 7 + " + juce::String (f)) << "), " << link;
    }

    if (! run (connection, insert + ") " + select + " FROM seq_1_to_" + juce::String (recordCount)))
        return false;

    if (! addIndexes())
        return false;

    std::printf ("  built in %.0f s\n", (nowMs() - started) / 1000.0);
    return true;
}

struct Timing
{
    double medianMs = 0;
    int found = 0;
};

template <typename Body>
Timing time (int repeats, Body&& body)
{
    std::vector<double> times;
    Timing timing;
    for (int i = 0; i < repeats; ++i)
    {
        const auto started = nowMs();
        timing.found = body();
        times.push_back (nowMs() - started);
    }
    std::sort (times.begin(), times.end());
    timing.medianMs = times[times.size() / 2];
    return timing;
}

juce::var object (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    auto* made = new juce::DynamicObject();
    for (const auto& property : properties)
        made->setProperty (property.first, property.second);
    return juce::var (made);
}

juce::var criterion (int type, double value)
{
    return object ({ { "field", "_Time" }, { "type", type }, { "datatype", 1 }, { "value", juce::String (value) } });
}
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const int repeats = argc > 1 ? juce::jmax (1, std::atoi (argv[1])) : 5;

    const auto here = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
    const auto dataFolder = here.getChildFile ("mysqlsearch-data");
    // The server's data is kept beside the program between runs; the support folder is the run's own.
    const auto support = qlbench::runFolder ("qlbench-support");
    QLApplication::setSupportFolderOverride (support);

    LocalServer local;
    auto socket = juce::SystemStats::getEnvironmentVariable ("QL_TEST_MARIADB_SOCKET", {});
    if (socket.isEmpty())
    {
        if (! local.start (dataFolder))
            return 1;
        socket = local.socket;
    }

    auto connection = MySQLConnection::getInstance();
    // Indexing the million records on the first run takes minutes, longer than the program's
    // bound on one answer.
    connection->setTimeouts ({ 5, 3600, 3600 });
    if (const auto error = connection->connect ("localhost", "root", "", socket); error.isNotEmpty())
    {
        std::printf ("connect: %s\n", error.toRawUTF8());
        return 1;
    }

    if (! buildLibrary (*connection))
        return 1;

    auto controller = boost::make_shared<QLMySQLController> (connection);
    if (controller->selectDatabase (database).failed())
    {
        std::printf ("the library cannot be selected\n");
        return 1;
    }

    auto app = QLApplication::getInstance();
    app->v5Prefs.removeChild (app->v5Prefs.getChildWithName ("orderclause"), nullptr);

    std::printf ("search over %d records, median of %d runs\n", recordCount, repeats);

    // Every case finds records, on both sides: the two common words meet in one record in 200
    // (those whose number is 97 modulo 200), and the NOT's rare word is one of those records' own
    // (record 1297's), so it takes a few out.
    const auto common1 = word (7), common2 = word (56), rare = word (200 + 1297 * 7919 % 400000);
    // Values that records link to: the first two facets link only their first 40 and 250 rows,
    // and the records with the first word link the first value of both (a third of them).
    auto valueOf = [&connection] (const char* facet, int recID)
    {
        if (auto result = connection->query ("select `" + juce::String (facet) + "` as v from `rdb_" + facet + "` where RecID = " + juce::String (recID)))
            if (auto row = result->fetchRowDictionary())
                return row->getString ("v");
        return juce::String();
    };
    const auto library = valueOf ("F01", 1);
    const auto category = valueOf ("F02", 1);

    std::vector<int> listIds;
    for (int i = 0; i < 10000; ++i)
        listIds.push_back (1 + (int) ((juce::int64) i * 99991 % recordCount));
    juce::Array<juce::var> listItems;
    for (auto id : listIds)
        listItems.add (id);

    auto terms = [] (const juce::String& text) { return juce::Array<juce::var> { object ({ { "term", text } }) }; };
    auto facetPills = juce::Array<juce::var> { object ({ { "facet", "F01" }, { "value", library } }), object ({ { "facet", "F02" }, { "value", category } }) };
    auto duration = object ({ { "items", juce::Array<juce::var> { criterion (3, 5), criterion (4, 40) } }, { "mode", 0 } });

    // The facets and the duration range as plain joins and conditions on the records' columns.
    const auto filtered = " JOIN `rdb_F01` ON `rdb_F01`.RecID = `metadata`.`_F01Link` JOIN `rdb_F02` ON `rdb_F02`.RecID = `metadata`.`_F02Link`";
    const auto facetsAndDuration = " AND `rdb_F01`.`F01` = '" + connection->escapeString (library) + "' AND `rdb_F02`.`F02` = '"
                                   + connection->escapeString (category) + "' AND `metadata`.`_Time` >= 5 AND `metadata`.`_Time` <= 40";
    juce::StringArray listText;
    for (auto id : listIds)
        listText.add (juce::String (id));
    const auto inList = " AND `metadata`.RecID IN (" + listText.joinIntoString (",") + ")";

    struct Case
    {
        const char* label;
        juce::var request;
        juce::String joins, conditions;   // beside the words' MATCH in the plain SQL
    };

    const Case cases[] = {
        { "one word", object ({ { "terms", terms (common1) } }) },
        { "three words with a NOT", object ({ { "terms", terms (common1 + " " + common2 + " -" + rare) } }) },
        { "words, two facets, duration", object ({ { "terms", terms (common1) }, { "facets", facetPills }, { "dur", duration } }), filtered,
          facetsAndDuration },
        { "the same with a list of 10,000", object ({ { "terms", terms (common1) }, { "facets", facetPills }, { "dur", duration },
                                                     { "vec", object ({ { "umid", "bench" }, { "items", listItems }, { "order", true } }) } }),
          filtered, facetsAndDuration + inList },
    };

    std::printf ("  %-32s %10s %8s %10s %8s %7s %12s %7s\n", "request", "search ms", "found", "plain ms", "found", "ratio", "statement ms", "ratio");
    for (const auto& c : cases)
    {
        const auto searched = time (repeats, [&] { controller->searchOrderedByLibrary (c.request); return (int) controller->results.size(); });
        // The plain SQL holds the translator's own MATCH ... AGAINST text of the words.
        const auto words = controller->getSearchTerms (c.request)["terms"][0]["ftterm"].toString();
        const auto plainSQL = "SELECT `metadata`.recid from `metadata`" + c.joins + " where " + words + c.conditions;
        std::vector<int> ids;
        const auto plain = time (repeats, [&] { return connection->selectIntColumn (plainSQL, ids); });

        // The program's statement alone, with its values bound (the list's temporary table is
        // still there from the search).
        juce::StringArray values;
        const auto programSQL = controller->buildSearchQuery (controller->getSearchTerms (c.request), values);
        const auto statement = time (repeats, [&]
        {
            auto prepared = connection->prepare (programSQL);
            if (prepared == nullptr)
                return -1;
            for (int i = 0; i < values.size(); ++i)
                prepared->bind (i + 1, values[i]);
            if (prepared->execute().isNotEmpty())
                return -1;
            const auto column = prepared->fetchIntColumn();
            return column != nullptr ? (int) column->size() : 0;
        });

        std::printf ("  %-32s %10.1f %8d %10.1f %8d %7.2f %12.1f %7.2f\n", c.label, searched.medianMs, searched.found, plain.medianMs, plain.found,
                     searched.medianMs / plain.medianMs, statement.medianMs, statement.medianMs / plain.medianMs);
        if (searched.found != plain.found || statement.found != plain.found)
            std::printf ("    the plain SQL and the search disagree\n");
        if (plain.found <= 0)
            std::printf ("    the case finds nothing: its figure says nothing of a search\n");
        if (juce::SystemStats::getEnvironmentVariable ("QL_BENCH_SHOW_SQL", {}).isNotEmpty())
            std::printf ("    %s\n    %s\n", programSQL.substring (0, 600).toRawUTF8(), plainSQL.substring (0, 600).toRawUTF8());
    }

    std::vector<int> hundredThousand;
    for (int i = 0; i < 100000; ++i)
        hundredThousand.push_back (1 + (int) ((juce::int64) i * 7 % recordCount));
    const auto fill = time (repeats, [&] { return controller->createTempRecIDTable (&hundredThousand) ? 100000 : 0; });
    std::printf ("  %-32s %10.1f ms  (%d ids)\n", "temporary table of 100,000 ids", fill.medianMs, fill.found);

    const auto typed = juce::String ("value 4242");
    const auto keystroke = time (repeats, [&]
    {
        const auto tree = controller->getSuggestions (typed);
        int values = 0;
        for (const auto& facet : tree.getChildWithName ("facets"))
            values += facet.getNumChildren();
        return values;
    });
    std::printf ("  %-32s %10.1f ms  (%d values over %d facets of %d)\n", "one keystroke of suggestions", keystroke.medianMs, keystroke.found,
                 facetCount, facetValues);

    controller.reset();
    connection->close();
    MySQLConnection::resetInstance();
    app = nullptr;
    QLApplication::setSupportFolderOverride ({});
    return 0;
}
