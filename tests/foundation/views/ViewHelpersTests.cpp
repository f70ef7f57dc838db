#include "QLTestSupport.h"

#include "foundation/views/ViewTextHelpers.h"
#include "network/services/QLRDBSelector.h"
#include "widgets/services/QLListComponent.h"

#include <climits>

namespace
{
// The menu as text: "name(id)" per item, a sub-menu's items in brackets after it.
juce::String describe (const juce::PopupMenu& menu)
{
    juce::StringArray parts;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        auto& item = it.getItem();
        auto text = item.text + "(" + juce::String (item.itemID) + ")";
        if (item.subMenu != nullptr && item.subMenu->getNumItems() > 0)
            text << "[" << describe (*item.subMenu) << "]";
        parts.add (text);
    }
    return parts.joinIntoString (" ");
}

juce::String describe (const std::map<int, juce::String>& map)
{
    juce::StringArray parts;
    for (auto& [id, path] : map)
        parts.add (juce::String (id) + "=" + path);
    return parts.joinIntoString (" ");
}

juce::ValueTree entry (const char* name)
{
    juce::ValueTree e ("entry");
    if (name != nullptr)
        e.setProperty ("name", name, nullptr);
    return e;
}

std::vector<QLVSTRoundedTextButton*> buttonsOf (QLListComponent& list)
{
    std::vector<QLVSTRoundedTextButton*> buttons;
    for (auto* child : list.getChildren())
        if (auto* b = dynamic_cast<QLVSTRoundedTextButton*> (child))
            buttons.push_back (b);
    return buttons;
}
}

TEST (QLRDBSelector, FolderMenuListsFoldersWithTheirPathsUnderResultIds)
{
    struct Case { juce::StringArray paths; const char* menu; const char* map; };

    const Case cases[] = {
        { { "/Volumes/A/x", "/Volumes/B" }, "A(2)[x(1)] B(3)", "1=/Volumes/A/x 2=/Volumes/A 3=/Volumes/B" },
        { { "/Users/me", "/Volumes/D" },    "D(3)",            "1=/Users/me 2=/Users 3=/Volumes/D" },
        { { "/Music/Library", "/Music/Archive" }, "Music(3)[Library(1) Archive(2)]",
          "1=/Music/Library 2=/Music/Archive 3=/Music" },
        { { "/Music/Library", "/Music/Library" }, "Music(2)[Library(1)]", "1=/Music/Library 2=/Music" },
        { { "//a//\"b/c\"/" },              "a(2)[b/c(1)]",     "1=/a/b/c 2=/a" },
        { {},                               "",                 "" },
    };

    for (const auto& c : cases)
    {
        QLRDBSelector selector;
        selector.setFolderPaths (c.paths);
        EXPECT_EQ (describe (selector.folderMenu), c.menu) << c.paths.joinIntoString (",");
        EXPECT_EQ (describe (selector.idToPath), c.map) << c.paths.joinIntoString (",");
    }
}

TEST (QLRDBSelector, PropertyWithoutAnObjectAddsNothing)
{
    QLRDBSelector selector;
    auto* root = new juce::DynamicObject();
    root->setProperty ("plain", 3);
    root->setProperty ("folder", juce::var (new juce::DynamicObject()));

    juce::PopupMenu menu;
    int counter = 0;
    selector.addFolderMenuItems (juce::var (root), menu, "/base", counter);

    EXPECT_EQ (describe (menu), "folder(1)");
    EXPECT_EQ (describe (selector.idToPath), "1=/base/folder");
}

TEST (QLRDBSelector, ChosenResultEmitsItsPathOrAnEmptyText)
{
    QLRDBSelector selector;
    selector.setFolderPaths ({ "/Users/me" });
    juce::StringArray emitted;
    selector.folderChosen.connect ([&] (juce::String p) { emitted.add (p); });

    selector.menuResultChosen (1);
    selector.menuResultChosen (0);
    selector.menuResultChosen (9);
    EXPECT_EQ (emitted, juce::StringArray ({ "/Users/me", "" }));
}

TEST (QLListComponent, ItemsFromTreeFlattenGroupsAndNameMissingOnesInvalid)
{
    juce::ValueTree tree ("list"), group ("group");
    group.appendChild (entry ("Reverb"), nullptr);
    group.appendChild (entry ("EQ"), nullptr);
    group.getChild (0).setProperty ("manufacturer", "Acme", nullptr);
    tree.appendChild (group, nullptr);
    tree.appendChild (entry (nullptr), nullptr);

    QLListComponent list;
    list.setSize (200, 10);
    list.addItemsFromTree (tree);

    const auto buttons = buttonsOf (list);
    ASSERT_EQ (buttons.size(), 3u);
    EXPECT_EQ (buttons[0]->getName(), "Reverb");
    EXPECT_EQ (buttons[1]->getName(), "EQ");
    EXPECT_EQ (buttons[2]->getName(), "INVALID");
    EXPECT_EQ (buttons[0]->getTooltip(), "Acme");
    EXPECT_EQ (buttons[1]->getTooltip(), "");
    EXPECT_EQ (buttons[0]->getWidth(), (int) (buttons[0]->textWidth + 30.0f));
    EXPECT_EQ (buttons[0]->getHeight(), 18);
    EXPECT_TRUE (buttons[2]->isVisible());
    EXPECT_FALSE (buttons[0]->item == group.getChild (0));   // a copy of the entry
    EXPECT_TRUE (buttons[0]->item.isEquivalentTo (group.getChild (0)));
}

TEST (QLListComponent, ShowAllItemsStacksButtonsAndResizesOnlyWhenFarOff)
{
    struct Case { int initialHeight; int expectedHeight; };

    for (auto c : { Case { 10, 99 }, Case { 83, 99 }, Case { 84, 84 }, Case { 104, 104 }, Case { 105, 99 } })
    {
        QLListComponent list;
        juce::ValueTree tree ("list");
        for (auto* name : { "a", "b", "c" })
            tree.appendChild (entry (name), nullptr);
        list.addItemsFromTree (tree);
        list.margin = 5;

        int laidOut = -1;
        list.layoutCallback = [&] (int n) { laidOut = n; };
        for (auto* b : buttonsOf (list))
            b->setVisible (false);
        list.setSize (200, c.initialHeight);

        list.showAllItems();
        qltest::runMessageLoopUntil ([&] { return ! list.animator.isAnimating(); }, 2000);

        std::vector<int> ys;
        for (auto* b : buttonsOf (list))
        {
            ys.push_back (b->getY());
            EXPECT_EQ (b->getX(), 5);
            EXPECT_TRUE (b->isVisible());
        }
        EXPECT_EQ (ys, (std::vector<int> { 5, 28, 51 }));
        EXPECT_EQ (laidOut, 3);
        EXPECT_EQ (list.getHeight(), c.expectedHeight) << "from " << c.initialHeight;
    }
}

TEST (QLListComponent, ButtonInPlaceButTransparentIsAnimatedBackToOpaque)
{
    QLListComponent list;
    juce::ValueTree tree ("list");
    tree.appendChild (entry ("a"), nullptr);
    tree.appendChild (entry ("b"), nullptr);
    list.addItemsFromTree (tree);

    auto buttons = buttonsOf (list);
    buttons[1]->setAlpha (0.0f);
    list.showAllItems();

    EXPECT_FALSE (list.animator.isAnimating (buttons[0]));
    EXPECT_TRUE (list.animator.isAnimating (buttons[1]));
    qltest::runMessageLoopUntil ([&] { return ! list.animator.isAnimating(); }, 2000);
    EXPECT_FLOAT_EQ (buttons[1]->getAlpha(), 1.0f);
}

TEST (ViewTextHelpers, IntToWStringWritesPlainDecimalDigits)
{
    struct Case { int value; const wchar_t* expected; };
    for (auto c : { Case { 0, L"0" }, Case { -45, L"-45" }, Case { 7, L"7" }, Case { 1000, L"1000" },
                    Case { INT_MAX, L"2147483647" }, Case { INT_MIN, L"-2147483648" } })
        EXPECT_EQ (intToWString (c.value), std::wstring (c.expected)) << c.value;
}

TEST (ViewTextHelpers, InvalidTypeNameAppendsInvalidWithoutSeparator)
{
    EXPECT_EQ (invalidTypeName ("sources"), "sourcesinvalid");
    EXPECT_EQ (invalidTypeName (""), "invalid");
}
