/*
 * Writes small category lists into a temporary support folder and checks what CatFullBuilder makes
 * of them: popup menus with item ids, the path behind each id, localized menus and the padded
 * CatID list. A list is written before the builder is created, and describe turns a menu into one
 * line of text that can be compared. Assignments are looked up by menu id, by localized path or by
 * list index.
 */
#include "QLTestSupport.h"

#include "app/preferences/QLApplication.h"
#include "metadata/categories/CatFullBuilder.h"
#include "tags/categories/QLMasterCategoryLuaList.h"

namespace
{
// The support folder override is set before the application instance is requested. On the way out
// the reference is dropped first, then the override is cleared, and the folder member is destroyed
// last.
struct CategoryMenuBuilderTest : public ::testing::Test
{
    qltest::TempFolder support;
    QLApplication::Ptr app;

    CategoryMenuBuilderTest()
    {
        QLApplication::setSupportFolderOverride (support.get());
        app = QLApplication::getInstance();
    }

    ~CategoryMenuBuilderTest() override
    {
        app = nullptr;
        QLApplication::setSupportFolderOverride ({});
    }

    // Puts the header row in front, so empty rows still give a file with column names and no
    // entry.
    void writeList (const juce::String& rows)
    {
        support.child ("_categorylist.csv")
            .replaceWithText ("Category,SubCategory,CatID,CategoryFull,Category_de,SubCategory_de,CategoryFull_de\n" + rows);
    }

    // Two subcategories share AIR. The AMBIENCE row has neither a subcategory nor German names, so
    // it serves as an entry without children and as one without a localized form.
    void writeStandardList()
    {
        writeList ("AIR,BURST,AIRBrst,AIR-BURST,LUFT,STOSS,LUFT-STOSS\n"
                   "AIR,HISS,AIRHiss,AIR-HISS,LUFT,WIND,LUFT-WIND\n"
                   "AMBIENCE,,AMBGen,AMBIENCE,,,\n");
    }

    // Gives each item as its text and id, with a filled submenu in brackets behind it by
    // recursion.
    static juce::String describe (const juce::PopupMenu& menu)
    {
        juce::StringArray items;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            auto& item = it.getItem();
            juce::String text = item.text + " " + juce::String (item.itemID);
            if (item.subMenu != nullptr && item.subMenu->getNumItems() > 0)
                text << " [" << describe (*item.subMenu) << "]";
            items.add (text);
        }
        return items.joinIntoString (", ");
    }
};

// Ids start at 2001 and a parent is numbered once its children are done: BURST 2001, HISS 2002,
// then AIR 2003.
TEST_F (CategoryMenuBuilderTest, CategoryMenuNumbersChildrenBeforeTheirParent)
{
    writeStandardList();
    CatFullBuilder builder;
    const auto menu = builder.getCategoryMenu();
    EXPECT_EQ (describe (menu), "AIR 2003 [BURST 2001, HISS 2002], AMBIENCE 2004");
    EXPECT_EQ (CatFullBuilder::maxMenuItemId (menu), 2004);
    EXPECT_EQ (builder.getMenuPaths().at (2003), "AIR");
    EXPECT_EQ (builder.getMenuPaths().at (2001), "AIR/BURST");
    EXPECT_EQ (builder.getMenuPaths().at (2004), "AMBIENCE");

    const auto burst = builder.getAssignmentForMenuId (2001);
    EXPECT_EQ (burst["Category"], "AIR");
    EXPECT_EQ (burst["SubCategory"], "BURST");
    EXPECT_EQ (burst["CatID"], "AIRBrst");
    EXPECT_EQ (burst["CategoryFull"], "AIR-BURST");

    // A category chosen alone keeps its category columns and clears the rest.
    const auto air = builder.getAssignmentForMenuId (2003);
    EXPECT_EQ (air["Category"], "AIR");
    EXPECT_EQ (air["SubCategory"], QLMasterCategoryLuaList::nullValueText);
    EXPECT_EQ (air["CatID"], QLMasterCategoryLuaList::nullValueText);
    EXPECT_EQ (air["CategoryFull"], "AIR");

    qltest::LogCapture log;
    EXPECT_EQ (builder.getAssignmentForMenuId (2999).size(), 0);
    EXPECT_TRUE (log.contains ("JUCE Assertion failure"));
}

// Here the parent is numbered first, from 4001 on, and AMBIENCE is absent because its German
// columns are empty.
TEST_F (CategoryMenuBuilderTest, LocalizedMenuSharesItsCategoriesAndJoinsPathsWithHyphens)
{
    writeStandardList();
    CatFullBuilder builder;
    std::map<int, juce::String> paths;
    const auto menu = builder.buildLocalizedMenu ("de", paths);
    EXPECT_EQ (describe (menu), "LUFT 4001 [STOSS 4002, WIND 4003]");
    EXPECT_EQ (paths.at (4001), "LUFT");
    EXPECT_EQ (paths.at (4002), "LUFT-STOSS");
    EXPECT_EQ (paths.at (4003), "LUFT-WIND");
    EXPECT_EQ (paths.size(), 3u);

    EXPECT_EQ (builder.getLocalizedAssignment ("LUFT-WIND")["CatID"], "AIRHiss");

    std::map<int, juce::String> none;
    EXPECT_EQ (builder.buildLocalizedMenu ("fr", none).getNumItems(), 0);
    EXPECT_TRUE (none.empty());
}

// The id column is 12 characters wide: AIRBrst has 7 and gets 5 blanks, AMBGen has 6 and gets 6.
TEST_F (CategoryMenuBuilderTest, CatIdListIsPaddedSortedAndLooksUpTheIdBeforeTheBlanks)
{
    writeStandardList();
    CatFullBuilder builder;
    const auto list = builder.getCatIdList();
    EXPECT_EQ (list.joinIntoString ("|"), "AIRBrst     (AIR-BURST)|AIRHiss     (AIR-HISS)|AMBGen      (AMBIENCE)");

    EXPECT_EQ (builder.getCatIdAssignment (0)["CatID"], "AIRBrst");
    EXPECT_EQ (builder.getCatIdAssignment (0)["SubCategory"], "BURST");
    EXPECT_EQ (builder.getCatIdAssignment (3).size(), 0);
    EXPECT_EQ (builder.getCatIdAssignment (-1).size(), 0);
}

TEST_F (CategoryMenuBuilderTest, WithoutACategoryListEverythingIsEmpty)
{
    // The first pass has no list file at all, the second one with just the header row.
    for (bool writeEmpty : { false, true })
    {
        if (writeEmpty)
            writeList ({});
        CatFullBuilder builder;
        EXPECT_EQ (builder.getCategoryMenu().getNumItems(), 0);
        EXPECT_EQ (CatFullBuilder::maxMenuItemId (builder.getCategoryMenu()), 0);
        EXPECT_TRUE (builder.getCatIdList().isEmpty());
        std::map<int, juce::String> paths;
        EXPECT_EQ (builder.buildLocalizedMenu ("de", paths).getNumItems(), 0);
    }
}

} // namespace
