// Imports synthetic records into a MySQL library through the controller's addRecord (30 text
// fields, 5 facets, tags), beside plain prepared INSERTs of the same rows into an identical
// table, and prints records per second and the statements each record costs the server. Then
// reads records with getMetadataForRecID, with and without artwork, beside a bare prepared
// SELECT of the same rows, and times a rebuild of the artwork usage map against a read of its
// cache.
//
// Starts a MariaDB server of its own in the run's folder (or uses the one QL_TEST_MARIADB_SOCKET
// names, root without a password):
//   build/bench/mysqlrecords/bench_mysqlrecords [records] [reads]

#include "MariaDBBenchServer.h"
#include "QLTestMariaDB.h"

#include "foundation/values/QLCFDictionary.h"
#include "mysql/controller/QLMySQLController.h"

#include <boost/make_shared.hpp>

#include <cstdio>
#include <cstdlib>

namespace
{
// The order here is shared with `facetCardinality`: entry f of one belongs to entry f of the
// other, and the link columns of the plain INSERT are filled by that pairing. Each name also forms
// a column `_<name>Link` and a table `rdb_<name>`, so it must be a valid identifier and a key that
// `syntheticRecord` sets.
const char* const facetFields[] = { "Library", "Category", "Pathname", "Volume", "CDTitle" };
// Distinct values per facet: record i takes value i modulo the count, so values repeat in a cycle.
// From 3000 records on, every value occurs, 40 + 250 + 2000 + 400 + 3000 = 5690 in all; smaller
// runs make fewer.
constexpr int facetCardinality[] = { 40, 250, 2000, 400, 3000 };
constexpr int plainTextFields = 25;   // with the five facets, thirty text fields

// Yields Text01 to Text25. The table definition, the records and the plain INSERT all take the
// name from here, so the three stay in step.
juce::String textField (int i)  { return "Text" + juce::String (i).paddedLeft ('0', 2); }

/** The server's count of one session status variable. */
juce::int64 sessionStatus (MySQLConnection& connection, const char* name)
{
    // Remains 0 if the query fails or returns no row.
    juce::int64 value = 0;
    // The counters belong to the session, so they must be read over the same connection that does
    // the measured work. LIKE treats the underscores as wildcards, and only the first matching row
    // is used.
    if (auto result = connection.query ("SHOW SESSION STATUS LIKE '" + juce::String (name) + "'"))
        if (auto row = result->fetchRowDictionary())
            value = row->getString ("Value").getLargeIntValue();
    return value;
}

// A snapshot of running totals. One snapshot means little by itself; the cost of the import is the
// difference between one taken before it and one taken after.
struct StatementCounts
{
    juce::int64 executes = 0, prepares = 0, queries = 0;

    static StatementCounts read (MySQLConnection& connection)
    {
        StatementCounts counts;
        counts.executes = sessionStatus (connection, "Com_stmt_execute");
        counts.prepares = sessionStatus (connection, "Com_stmt_prepare");
        // The SHOW queries of a snapshot are themselves counted by the server. Those of the later
        // snapshot therefore fall into the difference, a few statements spread over the whole
        // import.
        counts.queries = sessionStatus (connection, "Questions");
        return counts;
    }
};

/** The i-th synthetic record: a path of its own, facet values of limited variety, two tags. */
boost::shared_ptr<QLCFDictionary> syntheticRecord (int i)
{
    auto record = boost::make_shared<QLCFDictionary>();
    // The folder repeats every 2000 records but the file name carries i itself, so the full path
    // stays unique. Record 2001 becomes /Libraries/Folder1/Sound 2001.wav, in the same folder as
    // record 1.
    const auto folder = "/Libraries/Folder" + juce::String (i % facetCardinality[2]);
    const auto name = "Sound " + juce::String (i) + ".wav";

    record->setString (folder + "/" + name, "FilePath");
    record->setString (name, "Filename");
    record->setString (folder, "Pathname");
    record->setString ("Library " + juce::String (i % facetCardinality[0]), "Library");
    record->setString ("CATEGORY " + juce::String (i % facetCardinality[1]), "Category");
    record->setString ("Volume " + juce::String (i % facetCardinality[3]), "Volume");
    record->setString ("Title " + juce::String (i % facetCardinality[4]), "CDTitle");

    for (int f = 1; f <= plainTextFields; ++f)
        record->setString ("value " + juce::String (f) + " of record " + juce::String (i) + " with some words of text", textField (f));

    // Lengths cycle from 1 to 20 seconds at 48 kHz: record 25 gets 48000 * (1 + 5) = 288000
    // frames, or 6 seconds.
    record->setDouble ((double) (48000 * (1 + i % 20)), "TotalFrames");
    record->setDouble (48000.0, "SampleRate");
    // Two tags joined by a bar. Across a large import there are 300 different first tags and 7
    // second ones, so most records reuse tags that earlier ones brought in.
    record->setString ("tag" + juce::String (i % 300) + "|group" + juce::String (i % 7), "_TagsCategory");
    return record;
}

double secondsSince (double startMs)  { return (juce::Time::getMillisecondCounterHiRes() - startMs) / 1000.0; }
}

int main (int argc, char** argv)
{
    // Declared first so that it is destroyed last, after every other object in main that relies on
    // JUCE.
    juce::ScopedJuceInitialiser_GUI juce;
    const int recordCount = argc > 1 ? std::atoi (argv[1]) : 100000;
    const int readCount = argc > 2 ? std::atoi (argv[2]) : 10000;

    // The temporary name is used for a folder, not a file. It is declared ahead of the server, so
    // the server object is destroyed before this one removes its path.
    juce::TemporaryFile scratch;
    scratch.getFile().createDirectory();
    qlbench::MariaDBBenchServer mariadb (scratch.getFile());
    const auto socket = mariadb.socket;
    // An empty socket path means there is no server to talk to.
    if (socket.isEmpty())
        return 1;

    auto connection = MySQLConnection::getInstance();
    // `connect` reports through its return value: an empty string is success, anything else is the
    // error text.
    const auto error = connection->connect ("localhost", "root", "", socket);
    if (error.isNotEmpty())
    {
        std::printf ("connect: %s\n", error.toRawUTF8());
        return 1;
    }

    // The library as the templates lay it out, less what the benchmark does not touch.
    const auto database = "qlbench_records_" + juce::String ((int) getpid());
    // The process id in the name keeps simultaneous runs on one server apart. Ids are reused, so a
    // database left by an earlier run with the same id is dropped first.
    connection->execute ("DROP DATABASE IF EXISTS `" + database + "`");
    connection->execute ("CREATE DATABASE `" + database + "`");
    connection->selectDatabase (database);

    // One definition serves both tables, so the two kinds of insert maintain the same columns and
    // indexes and their times can be compared.
    juce::String columns ("`RecID` int(10) unsigned NOT NULL auto_increment, `Filename` varchar(512) NOT NULL, `Pathname` varchar(512) NOT NULL,"
                          "`FilePath` text NOT NULL, `_FilePathHash` varchar(62) NOT NULL, `_UMID` varchar(64) NOT NULL default '',"
                          "`EntryDate` DOUBLE NOT NULL default '0', `TouchedDate` DOUBLE NOT NULL default '0',"
                          "`ScannedDate` datetime NOT NULL default '1970-01-01 01:00:00', `_Dirty` TINYINT unsigned,"
                          "`TotalFrames` int(10) unsigned NOT NULL default '0', `SampleRate` int(5) unsigned NOT NULL default '0',"
                          "`_Time` FLOAT unsigned, `Time` TIME, `Volume` varchar(100) NOT NULL default '', `Library` varchar(255),"
                          "`Category` varchar(255), `CDTitle` varchar(255), `_WaveformLink` int(10) unsigned NOT NULL default '0',"
                          "`_PictureLink` int(10) unsigned NOT NULL default '0'");
    for (int f = 1; f <= plainTextFields; ++f)
        columns << ", `" << textField (f) << "` varchar(255)";
    // Each facet has its text column and also an indexed integer link; the link indexes are part
    // of the cost of every insert.
    for (auto* facet : facetFields)
        columns << ", `_" << facet << "Link` INT UNSIGNED NOT NULL DEFAULT 0, INDEX (`_" << facet << "Link`)";
    // The unique key on `_FilePathHash` means that no two rows may carry the same hash, which is
    // why the plain rows further down derive theirs from i.
    columns << ", PRIMARY KEY (`RecID`), UNIQUE (`_FilePathHash`), INDEX (`_PictureLink`)";

    for (auto* table : { "metadata", "plain" })
        connection->execute ("CREATE TABLE `" + juce::String (table) + "` (" + columns + ") ENGINE=MyISAM CHARACTER SET=utf8");

    // The index covers only the first 330 characters because MyISAM limits a key to 1000 bytes: at
    // 3 bytes per utf8 character that is 990, whereas the full 512 would need 1536.
    for (auto* facet : facetFields)
        connection->execute ("CREATE TABLE `rdb_" + juce::String (facet) + "` (`RecID` int(10) unsigned NOT NULL AUTO_INCREMENT, `" + facet
                             + "` varchar(512) DEFAULT NULL, `weighting` int(10) unsigned NOT NULL default '0', PRIMARY KEY (`RecID`), KEY (`"
                             + facet + "`(330))) ENGINE=MyISAM DEFAULT CHARSET=utf8");

    connection->execute ("CREATE TABLE `artwork` (`RecID` int(10) unsigned NOT NULL auto_increment, `hash` TEXT(40) NOT NULL, PRIMARY KEY (`RecID`), "
                         "KEY `hashindex` (`hash`(40)), `Picture` MEDIUMBLOB) ENGINE=MyISAM CHARACTER SET=utf8");
    connection->execute ("CREATE TABLE `multitags` (`RecID` int(10) unsigned NOT NULL auto_increment, `tag_name` varchar(128) NOT NULL, "
                         "`tag_type` varchar(128) NOT NULL, PRIMARY KEY (`RecID`), KEY(`tag_name`), KEY(`tag_type`)) ENGINE=MyISAM CHARACTER SET=utf8");
    connection->execute ("CREATE TABLE `multitagshash` (`RecID` int(10) unsigned NOT NULL auto_increment, `id` INTEGER unsigned, `ids` INTEGER unsigned, "
                         "PRIMARY KEY (`RecID`), KEY(`id`), KEY(`ids`)) ENGINE=MyISAM CHARACTER SET=utf8");

    // The controller works over the connection opened above, so the session counters read from
    // that connection include the statements it sends.
    auto controller = boost::make_shared<QLMySQLController> (connection);
    controller->setUploadWaveforms (false);
    if (controller->selectDatabase (database).failed())
    {
        std::printf ("the library cannot be selected\n");
        return 1;
    }

    //==============================================================================================
    std::printf ("import of %d records (30 text fields, 5 facets, 2 tags each)\n", recordCount);

    // Taken after the tables are made and before the clock starts, so neither the setup statements
    // nor the snapshot itself distort the import figures.
    const auto before = StatementCounts::read (*connection);
    auto start = juce::Time::getMillisecondCounterHiRes();
    int failed = 0;
    // A result below 1 counts as a failure, yet the record still counts in the rate. Building the
    // synthetic record is inside the timed span, as it is in the plain loop, so both sides bear
    // that cost.
    for (int i = 0; i < recordCount; ++i)
        if (controller->addRecord (syntheticRecord (i), true, 0, false) < 1)
            ++failed;
    const auto importSeconds = secondsSince (start);
    const auto after = StatementCounts::read (*connection);

    // The same rows, their links included, through one prepared INSERT.
    juce::StringArray plainColumns { "Filename", "Pathname", "FilePath", "_FilePathHash", "_UMID", "EntryDate", "TouchedDate", "TotalFrames",
                                     "SampleRate", "_Time", "Time", "Volume", "Library", "Category", "CDTitle" };
    for (int f = 1; f <= plainTextFields; ++f)
        plainColumns.add (textField (f));
    for (auto* facet : facetFields)
        plainColumns.add ("_" + juce::String (facet) + "Link");

    // Names and question marks are built from the same list, so their numbers agree: 15 fixed
    // columns, 25 text fields and 5 links make 45 parameters. The values below must be assigned in
    // exactly this order.
    juce::StringArray quoted, marks;
    for (const auto& column : plainColumns)
    {
        quoted.add ("`" + column + "`");
        marks.add ("?");
    }

    // Prepared once, before the clock starts, so the plain time covers executions only. Columns
    // not listed, such as `_PictureLink`, take their defaults.
    auto plainInsert = connection->prepare ("INSERT INTO `plain` (" + quoted.joinIntoString (",") + ") VALUES (" + marks.joinIntoString (",") + ")");
    start = juce::Time::getMillisecondCounterHiRes();
    for (int i = 0; i < recordCount; ++i)
    {
        const auto record = syntheticRecord (i);
        MySQLStatement::Parameters values;
        // Parameters are numbered from 1, hence the increment before each use: Filename gets 1,
        // Pathname 2, FilePath 3.
        int index = 0;
        for (auto* field : { "Filename", "Pathname", "FilePath" })
            values[++index] = record->getString (field);
        // Stands in for a path hash at almost no cost while satisfying the unique key: record 255
        // gets "ff".
        values[++index] = juce::String::toHexString (i);
        values[++index] = juce::String::toHexString (i);
        values[++index] = 0.0;
        values[++index] = 0.0;
        values[++index] = record->getDouble ("TotalFrames");
        values[++index] = 48000.0;
        values[++index] = 1.0;
        values[++index] = juce::String ("00:00:01");
        for (auto* field : { "Volume", "Library", "Category", "CDTitle" })
            values[++index] = record->getString (field);
        for (int f = 1; f <= plainTextFields; ++f)
            values[++index] = record->getString (textField (f));
        // Computes the link numbers instead of looking them up, and writes no facet rows. Record
        // 45 links to Library 1 + 45 % 40 = 6 and Category 1 + 45 = 46.
        for (int f = 0; f < 5; ++f)
            values[++index] = 1 + i % facetCardinality[f];
        plainInsert->executeWith (values);
    }
    const auto plainSeconds = secondsSince (start);

    // The cast applies to the difference before the division, so fractions survive: 250000 more
    // executions over 100000 records give 2.50, not 2.
    const auto perRecord = [recordCount] (juce::int64 a, juce::int64 b) { return (double) (b - a) / recordCount; };
    std::printf ("  addRecord           %8.0f records/s  (%d failed)\n", recordCount / importSeconds, failed);
    std::printf ("  plain INSERT        %8.0f records/s\n", recordCount / plainSeconds);
    // Above 1 means addRecord is the slower one: 30 seconds against 10 prints 3.00.
    std::printf ("  addRecord / plain   %8.2f x the time\n", importSeconds / plainSeconds);
    std::printf ("  per record: %.2f executions of prepared statements, %.4f prepares, %.2f statements in all\n",
                 perRecord (before.executes, after.executes), perRecord (before.prepares, after.prepares),
                 perRecord (before.queries, after.queries));
    // The facet figure sums the row counts of all five `rdb_` tables. If each distinct value is
    // stored once, a run of 100000 records shows 5690 facet rows and 307 tags.
    std::printf ("  facet rows made %d, tags %d, tag links %d\n",
                 [&] { int n = 0; for (auto* f : facetFields) n += (int) connection->query ("select count(*) as n from `rdb_" + juce::String (f) + "`")->fetchRowDictionary()->getInt ("n"); return n; }(),
                 connection->query ("select count(*) as n from multitags")->fetchRowDictionary()->getInt ("n"),
                 connection->query ("select count(*) as n from multitagshash")->fetchRowDictionary()->getInt ("n"));

    //==============================================================================================
    // A hundred pictures of 20 kB, shown by every record.
    juce::Random random (42);
    // The generator has a fixed seed, so every run stores the same picture bytes. None of this
    // loop is timed.
    for (int p = 0; p < 100; ++p)
    {
        juce::MemoryBlock picture (20000);
        random.fillBitsRandomly (picture.getData(), picture.getSize());
        auto insert = connection->prepare ("INSERT INTO `artwork` (`hash`, `Picture`) VALUES (?, ?)");
        // Padding to 40 characters fills the indexed prefix of `hash`, and the number keeps each
        // one distinct.
        insert->bind (1, juce::String::toHexString (p).paddedLeft ('0', 40));
        insert->bind (2, picture);
        insert->execute();
    }
    // Spreads the records evenly over picture ids 1 to 100, the ids an auto_increment column hands
    // out to the first hundred rows: record 99 gets 100, record 100 gets 1. It must precede the
    // artwork reads and the usage map, which depend on these links.
    connection->execute ("UPDATE `metadata` SET `_PictureLink` = 1 + RecID % 100");

    // Ids are read from 1 upwards, so the number of reads is capped at the number of records
    // imported.
    const int reads = juce::jmin (readCount, recordCount);
    std::printf ("read of %d records\n", reads);

    // Runs one way of reading over ids 1 to `reads` and returns the seconds, from which the ratios
    // are formed. A miss is timed like a hit, so the printed found count shows whether a rate
    // rests on real rows.
    auto timeReads = [&] (const char* label, auto&& read)
    {
        const auto from = juce::Time::getMillisecondCounterHiRes();
        int found = 0;
        for (int id = 1; id <= reads; ++id)
            found += read (id) ? 1 : 0;
        const auto seconds = secondsSince (from);
        std::printf ("  %-34s %8.0f records/s  (%d found)\n", label, reads / seconds, found);
        return seconds;
    };

    auto bare = connection->prepare ("SELECT * from `metadata` where `RecID`= ? limit 1");
    const auto bareSeconds = timeReads ("bare prepared SELECT", [&] (int id)
    {
        // The statement is reused for every id, so it is reset before the next id is bound.
        bare->reset();
        bare->bind (1, id);
        // An empty string from `execute` means success, and only then is a row fetched. Turning
        // the row into a dictionary is part of the baseline, not just the server's work.
        return bare->execute().isEmpty() && bare->fetchRowDictionary (true) != nullptr;
    });
    // The last argument alone separates this run from the next: true leaves the artwork out, false
    // includes it.
    const auto plainReadSeconds = timeReads ("getMetadataForRecID, no artwork", [&] (int id) { return controller->getMetadataForRecID (id, false, true) != nullptr; });
    const auto artworkSeconds = timeReads ("getMetadataForRecID, with artwork", [&] (int id) { return controller->getMetadataForRecID (id, false, false) != nullptr; });
    std::printf ("  no artwork / bare %.2f, with artwork / bare %.2f\n", plainReadSeconds / bareSeconds, artworkSeconds / bareSeconds);

    //==============================================================================================
    start = juce::Time::getMillisecondCounterHiRes();
    // The rebuild has to come first, since it stores the map that the next call reads back.
    const auto rebuilt = controller->getArtworkUsage (true);
    const auto rebuildSeconds = secondsSince (start);
    start = juce::Time::getMillisecondCounterHiRes();
    // The entry count is printed beside that of the rebuilt map, so a difference between the
    // stored and the fresh result would show.
    const auto cached = controller->getArtworkUsage (false);
    const auto cacheSeconds = secondsSince (start);
    std::printf ("artwork usage map of %d pictures over %d records\n", (int) rebuilt.size(), recordCount);
    std::printf ("  rebuild (join, pack, store) %8.1f ms\n  read from artcache          %8.1f ms  (%d entries)\n",
                 rebuildSeconds * 1000.0, cacheSeconds * 1000.0, (int) cached.size());

    // The controller is let go while the connection is still open, and the database is dropped
    // before the connection closes. On a server supplied from outside, this drop is what removes
    // the benchmark's tables.
    controller.reset();
    connection->execute ("DROP DATABASE `" + database + "`");
    connection->close();
    return 0;
}
