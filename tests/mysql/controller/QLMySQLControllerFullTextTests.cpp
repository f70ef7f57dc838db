/*
 * Checks the controller's full-text index and what it reports about a library's fields. The
 * indexed columns are held in three places that have to agree: the search_index key on metadata,
 * the ftindex row of the fulltext table, and the controller's fullTextColumns, which a rebuild
 * reads again from the server. Tests that count statements clear sent just before the call, so
 * that the statements of the library's setup do not count.
 */
#include "../MySQLTestSupport.h"

namespace
{
using MySQLFullText = qltest::MySQLControllerFixture;

TEST_F (MySQLFullText, TheTemplatesIndexIsRecordedAndSearchable)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;
    const auto database = library ("ft");
    const auto q = "`" + database + "`.";

    EXPECT_EQ (controller->fullTextColumns, juce::StringArray ({ "Description", "Keywords" }));
    EXPECT_EQ (controller->searchIndexColumns, controller->fullTextColumns);
    EXPECT_EQ (rows ("select ftindex from " + q + "`fulltext`"), juce::StringArray ("Description,Keywords"));

    connection->execute ("INSERT INTO " + q + "metadata (Filename, Pathname, FilePath, _FilePathHash, Description, Keywords) VALUES "
                         "('a', 'b', 'c', 'd', 'distant thunder rolling', 'storm'), ('e', 'f', 'g', 'h', 'creaking door', 'wood')");
    EXPECT_EQ (rows ("select Filename from " + q + "metadata where match (Description, Keywords) against ('+thunder' in boolean mode)"),
               juce::StringArray ("a"));

    // Fields that are no columns: nothing dropped or made, the columns read again.
    sent.clear();
    controller->rebuildSearchIndex ({ "Nothing", "Else" });
    EXPECT_EQ (countSent ("DROP INDEX"), 0);
    EXPECT_EQ (countSent ("FULLTEXT"), 0);
    EXPECT_EQ (countSent ("SHOW INDEX"), 1);
    EXPECT_EQ (controller->fullTextColumns, juce::StringArray ({ "Description", "Keywords" }));

    sent.clear();
    // notes repeats Notes but for its case, and Nothing is no column, so four names leave two. An
    // index exists this time, so it has to be dropped before the new one can take its name.
    controller->rebuildSearchIndex ({ "Notes", "notes", "Category", "Nothing" });
    EXPECT_EQ (countSent ("DROP INDEX `search_index`"), 1);
    EXPECT_EQ (controller->fullTextColumns, juce::StringArray ({ "Notes", "Category" }));
    EXPECT_EQ (rows ("select ftindex from " + q + "`fulltext`"), juce::StringArray ("Notes,Category"));
}

TEST_F (MySQLFullText, ALibraryWithoutAnIndexGetsOneWithoutADrop)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;
    library ("plain", "quoted");
    EXPECT_TRUE (controller->fullTextColumns.isEmpty());

    sent.clear();
    controller->rebuildSearchIndex ({ "we`ird" });
    EXPECT_EQ (countSent ("DROP INDEX"), 0);
    // Inside a quoted identifier a backtick is written twice, so we`ird is sent as we``ird, while
    // fullTextColumns keeps the plain name.
    EXPECT_EQ (countSent ("ADD FULLTEXT KEY `search_index` (`we``ird`)"), 1);
    EXPECT_EQ (controller->fullTextColumns, juce::StringArray ("we`ird"));

    // Names are matched whatever their case and listed in the table's own spelling, so WE`IRD
    // comes back as we`ird.
    controller->createSearchIndex ({ "WE`IRD", "Filename" });
    EXPECT_EQ (controller->fullTextColumns, juce::StringArray ({ "we`ird", "Filename" }));
}

TEST_F (MySQLFullText, FieldsAreDescribedByTypeLengthAndSign)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;
    const auto database = library ("desc");
    controller->addTextColumn ("_abc_link");

    const auto& map = controller->getFieldDescriptionMap (true);
    ASSERT_FALSE (map.empty());

    // A maxLength of -1 means that the maxlength property has to be absent, not merely empty. An
    // isSigned of -1 means that the sign is not checked.
    struct Case { const char* field; const char* type; int maxLength; int isSigned; };
    const Case cases[] = {
        { "Category", "varchar", 255, -1 },
        { "TotalFrames", "int", 10, 0 },
        { "Channels", "int", 3, 0 },
        { "CreationDate", "datetime", -1, -1 },
        { "ReleaseDate", "date", -1, -1 },
        { "Time", "time", -1, -1 },
        { "Gain", "float", -1, -1 },
        { "EntryDate", "double", -1, -1 },
        { "Description", "text", -1, -1 },
        { "_PictureLink", "int", 10, 0 },
    };

    for (const auto& c : cases)
    {
        const auto found = map.find (c.field);
        // Asserted rather than expected, because found is dereferenced next and the end iterator
        // must not be.
        ASSERT_NE (found, map.end()) << c.field;
        const auto& d = found->second;
        EXPECT_EQ (d["name"].toString(), c.field);
        EXPECT_EQ (d["type"].toString(), c.type) << c.field;
        if (c.maxLength >= 0)
            EXPECT_EQ ((int) d["maxlength"], c.maxLength) << c.field;
        else
            EXPECT_FALSE (d.getDynamicObject()->hasProperty ("maxlength")) << c.field;
        if (c.isSigned >= 0)
            EXPECT_EQ ((int) d["signed"], c.isSigned) << c.field;
    }

    // _abc_link is left out although _PictureLink was found above, so a leading underscore alone
    // does not hide a field from the map.
    EXPECT_EQ (map.count ("_abc_link"), 0u);
    EXPECT_FALSE ((bool) map.at ("Filename")["nullable"]);
    EXPECT_TRUE ((bool) map.at ("Track")["nullable"]);
    EXPECT_TRUE (map.at ("Track")["default"].isVoid());

    const auto tree = controller->getFieldDescriptions();
    ASSERT_TRUE (tree.hasType ("db"));
    ASSERT_EQ (tree.getNumChildren(), 2);
    EXPECT_TRUE (tree.getChild (0).hasType ("rdb"));
    EXPECT_TRUE (tree.getChild (1).hasType ("metadata"));
    EXPECT_EQ (tree.getChild (0).getNumChildren(), 2);
    EXPECT_EQ (tree.getChild (1).getChild (0)["name"].toString(), "RecID");
    EXPECT_EQ (tree.getChild (1).getChildWithProperty ("name", "_abc_link").isValid(), false);
}

TEST_F (MySQLFullText, TextColumnsLeaveOutRecordIdsAndInternalFields)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;
    const auto database = name ("text");
    connection->execute ("CREATE DATABASE `" + database + "`");
    // Each odd column stands for one rule: recid is left out whatever its case, _Hidden for its
    // underscore and Count for its type. That leaves Name and Notes as text columns, while
    // columnNames still lists all five in table order.
    connection->execute ("CREATE TABLE `" + database + "`.metadata (recid VARCHAR(10), _Hidden TEXT, Name VARCHAR(20), Notes TEXT, Count INT)");

    ASSERT_TRUE (controller->selectDatabase (database).wasOk());
    EXPECT_EQ (controller->textColumnNames, juce::StringArray ({ "Name", "Notes" }));
    EXPECT_EQ (*controller->getTextColumnNames(), juce::StringArray ({ "Name", "Notes" }));
    EXPECT_EQ (controller->columnNames, juce::StringArray ({ "recid", "_Hidden", "Name", "Notes", "Count" }));
}
}
