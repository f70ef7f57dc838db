/*
 * Checks the conversion between metatag JSON and a tree of tags with entries, and the saving of
 * that tree to disk. Reading accepts an object or an array, while writing produces an array of
 * objects, so the tests write a tree, read it again and compare. The file test saves once, then
 * makes writes fail and checks that the first file survives both a direct save and the change
 * handler.
 */
#include "QLTestSupport.h"

#include "QLFaultInjection.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "search/metatags/QLMetatagFile.h"

#include <cerrno>
#include "search/documents/QLMetatagTree.h"

namespace
{
juce::StringArray metatagTreeNames (const juce::ValueTree& tree)
{
    juce::StringArray names;
    for (const auto& child : tree)
        names.add (child["name"].toString());
    return names;
}
}

TEST (MetatagJSON, AnObjectReadsAsTagsAndWritesBackInArrayForm)
{
    juce::ValueTree tree ("metatags");
    // "text" is not an array, so Library becomes a tag without entries.
    ASSERT_TRUE (metatagsFromJSON (R"({"Category": ["DOORS", "WIND"], "Library": "text"})", tree));

    ASSERT_EQ (2, tree.getNumChildren());
    EXPECT_EQ (juce::StringArray ({ "Category", "Library" }), metatagTreeNames (tree));
    EXPECT_EQ (juce::StringArray ({ "DOORS", "WIND" }), metatagTreeNames (tree.getChild (0)));
    EXPECT_EQ (0, tree.getChild (1).getNumChildren());

    const auto written = juce::JSON::parse (metatagsToJSON (tree));
    ASSERT_TRUE (written.isArray());
    ASSERT_EQ (2, written.size());
    // One object per tag, with the tag name as its single member. Library comes back as an empty
    // array, not as the string it was read from.
    EXPECT_EQ (1, written[0].getDynamicObject()->getProperties().size());
    EXPECT_EQ (juce::var (juce::Array<juce::var> { "DOORS", "WIND" }), written[0]["Category"]);
    EXPECT_TRUE (written[1]["Library"].isArray());
    EXPECT_EQ (0, written[1]["Library"].size());

    // The written form reads back to the same tree.
    juce::ValueTree again ("metatags");
    ASSERT_TRUE (metatagsFromJSON (metatagsToJSON (tree), again));
    EXPECT_TRUE (again.isEquivalentTo (tree));
}

TEST (MetatagJSON, ArrayElementsWithoutMembersGiveTagsWithEmptyNamesThatSurviveWriting)
{
    juce::ValueTree tree ("metatags");
    // {} and 5 have no member to name a tag, yet each still takes its place in the order: three
    // elements, three tags.
    ASSERT_TRUE (metatagsFromJSON (R"([{"Mood": ["Dark"]}, {}, 5])", tree));

    EXPECT_EQ (juce::StringArray ({ "Mood", "", "" }), metatagTreeNames (tree));
    EXPECT_EQ (juce::StringArray ({ "Dark" }), metatagTreeNames (tree.getChild (0)));

    juce::ValueTree again ("metatags");
    ASSERT_TRUE (metatagsFromJSON (metatagsToJSON (tree), again));
    EXPECT_TRUE (again.isEquivalentTo (tree));
}

TEST (MetatagJSON, TextThatDoesNotParseEmptiesTheTreeAndLogsAnAssertion)
{
    juce::ValueTree tree ("metatags");
    // A tag is there beforehand, so the zero count below shows that a failed read clears the tree
    // too.
    tree.appendChild (juce::ValueTree ("tag"), nullptr);
    qltest::LogCapture log;

    EXPECT_FALSE (metatagsFromJSON ("{ \"Category\": [", tree));
    EXPECT_EQ (0, tree.getNumChildren());
    EXPECT_TRUE (log.contains ("JUCE Assertion failure"));

    // A scalar is JSON: accepted, nothing added.
    EXPECT_TRUE (metatagsFromJSON ("42", tree));
    EXPECT_EQ (0, tree.getNumChildren());
}

TEST (MetatagFile, AFailedWriteKeepsTheOldFile)
{
    qltest::TempFolder folder;
    const auto target = QLMetatagFile::inFolder (folder.get());
    juce::ValueTree tree ("metatags");
    metatagsFromJSON (R"({"Category": ["DOORS"]})", tree);

    ASSERT_TRUE (QLMetatagFile::save (tree, target));
    EXPECT_EQ ("metatags.json", target.getFileName());
    const auto before = target.loadFileAsString();
    EXPECT_FALSE (before.startsWithChar ((juce::juce_wchar) 0xfeff));

    // A full disk: the old file stays, and the user hears of it once.
    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter presenter (alerts);
    // Stays armed for the direct save and for the change handler below.
    const qlfault::Armed full ({ qlfault::Call::write, ENOSPC, folder.get().getFullPathName().toStdString(), 0, -1 });
    // Emptying the tree makes the new content differ from the saved one, so a write that got
    // through would show in the comparison.
    tree.removeAllChildren (nullptr);
    EXPECT_FALSE (QLMetatagFile::save (tree, target));
    EXPECT_EQ (before, target.loadFileAsString());

    qltest::LogCapture log;
    // The handler has no result to return, so its failure shows in the log and in an alert.
    QLMetatagFile::makeChangeHandler (target) (tree);
    EXPECT_TRUE (log.contains ("Unable to save metatags"));
    EXPECT_EQ (before, target.loadFileAsString());
    // One child means that the failed saves left no temporary file beside the target.
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
    ASSERT_EQ (alerts.count(), 1);
    EXPECT_EQ (alerts.alerts()[0].title, "Write Error");
}
