/*
 * Covers the folder selector and two small text helpers. Folder paths become a tree of menu items,
 * and each item's result id is a key in idToPath; menuResultChosen turns an id back into a path
 * and emits it through folderChosen. The describe overloads flatten the menu and the map into one
 * line of text, so a table row can state both in full. Only the press test sets up a display; the
 * others call the selector directly.
 */
#include "QLTestSupport.h"

#include "foundation/views/ViewTextHelpers.h"
#include "foundation/values/QLCFArray.h"
#include "network/folderselector/QLRDBSelector.h"

#include <boost/make_shared.hpp>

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
}

TEST (QLRDBSelector, FolderMenuListsFoldersWithTheirPathsUnderResultIds)
{
    struct Case { juce::StringArray paths; const char* menu; const char* map; };

    // Ids are given to sub-folders before their parent: for /Volumes/A/x, x gets 1, then A gets 2,
    // and B follows with 3. The Volumes level itself is not listed. Repeated paths share one item.
    // In the quoted row, empty parts between slashes vanish, and the quotes keep b/c together as
    // one name while its path drops them.
    const Case cases[] = {
        { { "/Volumes/A/x", "/Volumes/B" }, "A(2)[x(1)] B(3)", "1=/Volumes/A/x 2=/Volumes/A 3=/Volumes/B" },
        // Folders before the volumes stay beside them.
        { { "/Users/me", "/Volumes/D" },    "Users(2)[me(1)] D(3)", "1=/Users/me 2=/Users 3=/Volumes/D" },
        { { "/Volumes/Disk1/Sounds", "/Users/ann" }, "Disk1(2)[Sounds(1)] Users(4)[ann(3)]",
          "1=/Volumes/Disk1/Sounds 2=/Volumes/Disk1 3=/Users/ann 4=/Users" },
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
    // The var made from root below takes a counted reference to this object, so it must not be
    // deleted by hand.
    auto* root = new juce::DynamicObject();
    root->setProperty ("plain", 3);
    root->setProperty ("folder", juce::var (new juce::DynamicObject()));

    juce::PopupMenu menu;
    int counter = 0;
    selector.addFolderMenuItems (juce::var (root), menu, "/base", counter);

    // The number under "plain" uses up no id, so "folder" gets 1.
    EXPECT_EQ (describe (menu), "folder(1)");
    EXPECT_EQ (describe (selector.idToPath), "1=/base/folder");
}

TEST (QLRDBSelector, ChosenResultEmitsItsPathOrAnEmptyText)
{
    QLRDBSelector selector;
    selector.setFolderPaths ({ "/Users/me" });
    juce::StringArray emitted;
    selector.folderChosen.connect ([&] (juce::String p) { emitted.add (p); });

    // 0 is what a JUCE menu returns when it is closed without a choice, and 9 is not in the map.
    // Three results give only two emissions, so one of these two passes silently and the other
    // emits an empty text.
    selector.menuResultChosen (1);
    selector.menuResultChosen (0);
    selector.menuResultChosen (9);
    EXPECT_EQ (emitted, juce::StringArray ({ "/Users/me", "" }));
}

TEST (QLRDBSelector, TheDatabaseFoldersFillTheMenuAndAPickEmitsTheFullPath)
{
    QLRDBSelector selector;
    EXPECT_EQ (selector.getWidth(), 35);
    selector.setFolders (boost::make_shared<QLCFArray> (juce::StringArray ({ "/Volumes/Disk1/Sounds", "/Users/ann" })));
    EXPECT_EQ (describe (selector.folderMenu), "Disk1(2)[Sounds(1)] Users(4)[ann(3)]");

    juce::StringArray emitted;
    selector.folderChosen.connect ([&] (juce::String p) { emitted.add (p); });
    selector.menuResultChosen (1);
    EXPECT_EQ (emitted, juce::StringArray ({ "/Volumes/Disk1/Sounds" }));

    selector.setFolders (nullptr);
    EXPECT_EQ (selector.folderMenu.getNumItems(), 0);
    EXPECT_TRUE (selector.idToPath.empty());
}

TEST (QLRDBSelector, APressShowsTheFolderMenu)
{
    // The display has to be ready before JUCE's GUI starts. The inner block destroys the selector
    // while the GUI is still up.
    qltest::prepareXServer();
    juce::ScopedJuceInitialiser_GUI gui;
    {
        QLRDBSelector selector;
        selector.setFolders (boost::make_shared<QLCFArray> (juce::StringArray ({ "/Users/ann" })));
        selector.addToDesktop (0);
        selector.setVisible (true);
        ASSERT_TRUE (qltest::waitUntil ([&] { return selector.isShowing(); }));

        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto now = juce::Time::getCurrentTime();
        selector.mouseDown (juce::MouseEvent (source, { 5.0f, 5.0f }, juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f,
                                              0.0f, 0.0f, &selector, &selector, now, { 5.0f, 5.0f }, now, 1, false));
        // dismissAllActiveMenus returns true only if a menu was open, which proves that the press
        // showed one. Pending messages are then delivered while the selector still exists.
        EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
        qltest::deliverPostedMessages();
    }
}

TEST (ViewTextHelpers, IntToWStringWritesPlainDecimalDigits)
{
    // INT_MIN has no positive counterpart in an int, so negating it first would overflow.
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
