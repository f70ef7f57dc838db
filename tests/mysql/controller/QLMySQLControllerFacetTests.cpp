/*
 * Checks how the controller makes, lists, weights and prunes facet tables, the rdb_ tables that
 * hold one row per value of a metadata column. The fixture fills a new library with four Library
 * values and three records; the tests then call the controller and compare its answers with rows
 * read back by SQL. The controller keeps its own lists of column and facet names, so tests that
 * add columns or tables clear and reload them. A failed setup is left in problem, which each test
 * asserts to be empty first.
 */
#include "../MySQLTestSupport.h"

#include "tags/locale/QLLocaleManager.h"

namespace
{
struct MySQLFacets : public qltest::MySQLControllerFixture
{
    juce::String database, q;

    MySQLFacets()
    {
        if (problem.isNotEmpty())
            return;
        database = library ("facets");
        q = "`" + database + "`.";
        // The rows take RecIDs 1 to 4 in this order, which the _LibraryLink values below count on:
        // a links to Nature, b to Hollywood, c to the empty value. No record links to Unused, so
        // it shows whether an answer comes from the facet table or from the records.
        connection->execute ("INSERT INTO " + q + "rdb_Library (Library) VALUES ('Nature'), ('Hollywood'), (''), ('Unused')");
        connection->execute ("INSERT INTO " + q + "metadata (Filename, Pathname, FilePath, _FilePathHash, Library, _LibraryLink, Category, Notes) VALUES "
                             "('a', '/x', '/x/a', 'ha', 'Nature', 1, 'WEATHER', 'first'), ('b', '/x', '/x/b', 'hb', 'Hollywood', 2, 'DOORS', 'second'),"
                             "('c', '/y', '/y/c', 'hc', '', 3, 'DOORS', 'first')");
    }

    static juce::String joined (const QLDatabaseController::SharedStrings& list)
    {
        return list != nullptr ? list->joinIntoString ("|") : juce::String ("null");
    }

    // sub_part is NULL for a key over the full column, so the answer is "whole", a prefix length
    // in characters, or "none" when there is no such key.
    juce::String keyPart (const juce::String& table, const juce::String& key)
    {
        const auto found = rows ("select ifnull(sub_part, 'whole') from information_schema.statistics where table_schema = '" + database
                                 + "' and table_name = '" + table + "' and index_name = '" + key + "'");
        return found.isEmpty() ? juce::String ("none") : found[0];
    }
};

TEST_F (MySQLFacets, FacetTablesKeyTheirValuesAndAreMadeOnlyForNewColumns)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;
    controller->addTextColumn ("Wide");
    controller->addTextColumn ("Narrow");
    controller->columnNames.clear();
    controller->loadColumnNames();

    // A utf8mb4 character is up to 4 bytes and a MyISAM key at most 1000: 250 characters.
    controller->createFacetTable ("Wide", 251);
    controller->createFacetTable ("Narrow", 250);
    // 251 characters could need 1004 bytes, so the key is cut to a prefix of 250; 250 characters
    // need exactly 1000 and are keyed whole.
    EXPECT_EQ (keyPart ("rdb_Wide", "Wide_key"), "250");
    EXPECT_EQ (keyPart ("rdb_Narrow", "Narrow_key"), "whole");
    EXPECT_EQ (keyPart ("metadata", "Widelinkindex"), "whole");

    {
        qltest::LogCapture log;
        sent.clear();
        controller->createFacetTable ("NoSuchColumn", 20);
        EXPECT_TRUE (sent.isEmpty());
        EXPECT_TRUE (log.lines().isEmpty());
    }

    // An existing facet keeps its values and links.
    controller->createFacetTable ("Library", 255);
    EXPECT_EQ (rows ("select count(*) from " + q + "rdb_Library"), juce::StringArray ("4"));
    controller->createFacetTable ("Wide", 100);
    // A length of 100 fits a whole key, so a table made anew would give "whole" here instead of
    // the old prefix.
    EXPECT_EQ (keyPart ("rdb_Wide", "Wide_key"), "250");

    // Every table LIKE 'rdb_%' is a facet, less its first four characters.
    connection->execute ("CREATE TABLE " + q + "rdbXabcd (id INT)");
    // In LIKE an underscore matches any one character, so rdbXabcd counts as a facet as well and
    // is listed as abcd.
    controller->facetNames.clear();
    controller->loadFacetNames();
    EXPECT_TRUE (controller->facetNames.contains ("abcd"));
    EXPECT_TRUE (controller->facetNames.contains ("Wide"));
}

TEST_F (MySQLFacets, FacetCountsWeightingsAndOrphans)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;
    connection->execute ("CREATE TABLE " + q + "rdb_apple (RecID INT, apple TEXT)");
    connection->execute ("INSERT INTO " + q + "rdb_apple VALUES (1, 'x')");
    controller->facetNames.clear();
    controller->loadFacetNames();

    EXPECT_EQ (controller->getFacetsWithValues(), juce::StringArray ({ "apple", "Library" }));   // Category is empty

    // The weight is the place in the list: Unused at index 0 gets 0 and Nature at index 1 gets 1.
    // Hollywood and the empty value are not listed and stay at 0. The field name is matched
    // whatever its case.
    controller->setFacetWeighting (boost::make_shared<juce::StringArray> (juce::StringArray { "Unused", "Nature" }), "library");
    EXPECT_EQ (rows ("select Library, weighting from " + q + "rdb_Library order by RecID"),
               juce::StringArray ({ "Nature|1", "Hollywood|0", "|0", "Unused|0" }));
    const auto weighting = controller->getLibraryWeighting();
    ASSERT_NE (weighting, nullptr);
    EXPECT_EQ (weighting->size(), 4);
    EXPECT_EQ ((*weighting)[3], "Nature");

    controller->removeOrphanFacetValues ("Library");
    EXPECT_EQ (rows ("select Library from " + q + "rdb_Library order by RecID"), juce::StringArray ({ "Nature", "Hollywood", "" }));

    connection->execute ("TRUNCATE " + q + "rdb_Library");
    ASSERT_NE (controller->getLibraryWeighting(), nullptr);
    EXPECT_TRUE (controller->getLibraryWeighting()->isEmpty());
    controller->facetNames.removeString ("Library");
    EXPECT_EQ (controller->getLibraryWeighting(), nullptr);
}

TEST_F (MySQLFacets, DistinctValuesAndTheFacetListsOfNoResults)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;

    // An empty filter field or filter value switches the filter off, so both notes come back. A
    // filter that matches no record gives null, not an empty list.
    EXPECT_EQ (joined (controller->getDistinctValues ("Notes", "Category", "WEATHER")), "first");
    EXPECT_EQ (joined (controller->getDistinctValues ("Notes", "Category", "")), "first|second");
    EXPECT_EQ (joined (controller->getDistinctValues ("Notes", "", "WEATHER")), "first|second");
    EXPECT_EQ (joined (controller->getDistinctValues ("Notes", "Category", "none")), "null");
    EXPECT_EQ (joined (controller->getDistinctValues ("Library", "", "")), "|Hollywood|Nature|Unused");

    // A field name is one identifier, whatever it holds.
    EXPECT_EQ (joined (controller->getDistinctValues ("Category` from metadata; --", "", "")), "null");
    EXPECT_EQ (rows ("select count(*) from " + q + "metadata"), juce::StringArray ("3"));

    auto facetList = controller->getFacetValuesForResults ("library");
    ASSERT_NE (facetList, nullptr);
    facetList->sort (false);
    EXPECT_EQ (facetList->joinIntoString ("|"), "Hollywood|Nature|Unused|n/a");
    EXPECT_EQ (joined (controller->getFacetValuesForResults ("Notes")), "first|second");
    EXPECT_EQ (joined (controller->getFacetValuesForResults ("Volume")), "n/a");

    auto searched = controller->getFacetValuesForSearch ("Library", {});
    ASSERT_NE (searched, nullptr);
    searched->sort (false);
    EXPECT_EQ (searched->joinIntoString ("|"), "|Hollywood|Nature|Unused");
}

TEST_F (MySQLFacets, LanguageCategoryValuesComeInTheLanguagesOrder)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;
    app->setBoolPreference ("enableLang", true);
    app->setLanguage ("de");
    const auto german = library ("de");
    app->setBoolPreference ("enableLang", false);
    const auto g = "`" + german + "`.";

    // utf8_general_ci takes ß for s, German for ss: the two orders differ.
    juce::StringArray words;
    for (auto* word : { "Straßb", "Strasc", "Äpfel", "Zebra" })
        words.add (juce::String::fromUTF8 (word));
    for (auto* field : { "Category_de", "SubCategory_de" })
        for (const auto& word : words)
            connection->execute (juce::String ("INSERT INTO ") + g + "rdb_" + field + " (" + field + ") VALUES ('" + word + "')");

    auto expected = words;
    QLLocaleManager::getInstance()->getCollator (expected, "de");
    // Read as Strassb, the word has an s as its sixth letter, after the c of Strasc. With ß taken
    // for a single s that letter is b, and Straßb would come first.
    ASSERT_EQ (expected.joinIntoString ("|"), juce::String::fromUTF8 ("Äpfel|Strasc|Straßb|Zebra"));

    for (auto* field : { "Category_de", "SubCategory_de" })
    {
        const auto list = controller->getFacetValuesForSearch (field, {});
        ASSERT_NE (list, nullptr) << field;
        EXPECT_EQ (*list, expected) << field;
    }
}
}
