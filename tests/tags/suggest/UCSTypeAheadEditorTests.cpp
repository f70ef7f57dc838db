/*
 * Tests the search for UCS categories from typed text to chosen id. Typed text becomes a full-text
 * query, an index built from the catids tree answers it with matching ids, and the editor shows
 * these as rows in a popup that either sits inside its window or floats on the desktop. The first
 * tests run the query, index and bounds functions alone on a small tree. The last ones put that
 * tree into the temp tree, focus a real editor, and follow keys, choices and focus through its
 * callbacks.
 */
#include "QLTestSupport.h"

#include "app/preferences/QLApplication.h"
#include "tags/suggest/UCSCategoryIndex.h"
#include "tags/suggest/UCSTypeAheadEditor.h"

namespace
{
// Makes one id node: the name as a property, and an entry child for each pair, in the order given.
juce::ValueTree ucsEditorTestId (const juce::String& catId, std::initializer_list<std::pair<const char*, const char*>> fields)
{
    juce::ValueTree id ("id");
    id.setProperty ("name", catId, nullptr);

    for (auto& [name, value] : fields)
    {
        juce::ValueTree entry ("entry");
        entry.setProperty ("name", name, nullptr);
        entry.setProperty ("value", value, nullptr);
        id.appendChild (entry, nullptr);
    }

    return id;
}

juce::ValueTree ucsEditorTestTree()
{
    // The rows are chosen so that some words occur once: "soplo" only in a localised name, "leak"
    // only among synonyms, "metal" and "glass" only in an explanation. A hit on them proves that
    // the column is searched.
    juce::ValueTree tree ("catids");
    tree.appendChild (ucsEditorTestId ("AIRBrst", { { "Category", "AIR" }, { "SubCategory", "BURST" }, { "CatID", "AIRBrst" },
                                                    { "CategoryFull", "AIR-BURST" }, { "CategoryFull_ja", "AIRE-SOPLO" },
                                                    { "Explanations", "Sudden release" } }), nullptr);
    tree.appendChild (ucsEditorTestId ("AIRHiss", { { "Category", "AIR" }, { "SubCategory", "HISS" }, { "CatID", "AIRHiss" },
                                                    { "CategoryFull", "AIR-HISS" }, { "Synonyms - Comma Separated", "leak, air" } }), nullptr);
    tree.appendChild (ucsEditorTestId ("DOORWood", { { "Category", "DOOR" }, { "SubCategory", "WOOD" }, { "CatID", "DOORWood" },
                                                     { "CategoryFull", "DOOR-WOOD" }, { "Explanations", "metal and glass too" } }), nullptr);
    return tree;
}

// An invalid result has no children and gives an empty list.
juce::StringArray ucsResultNames (const juce::ValueTree& results)
{
    juce::StringArray names;
    for (const auto& id : results)
        names.add (id["name"].toString());
    return names;
}

TEST (UCSCategoryIndex, TypedTextBecomesPrefixTermsThatAllMustMatch)
{
    struct Case { const char* typed; const char* query; };
    // A text of one letter gives no query, yet "a=b.c,d" does give a*: the limit is on the whole
    // text, not on a term. There "=" splits, while the dot and comma vanish. A repeated term
    // counts once ignoring case, and a quoted phrase stays together.
    const Case cases[] = {
        { "a", "" }, { "ai", "ai*" }, { "door - wood", "door* wood*" }, { "door wood", "door* wood*" },
        { "cat's", "cat*" }, { "metal & glass", "metal* glass*" }, { "air Air", "air*" }, { "a=b.c,d", "a* bcd*" },
        { "\"wood door\" x*", "\"wood door\"* x*" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ucsCategoryQueryForText (c.typed), c.query) << c.typed;
}

TEST (UCSCategoryIndex, SearchesEveryColumnInCatIDOrderAndRejectedQueriesFindNothing)
{
    auto index = buildUCSCategoryIndex (ucsEditorTestTree(), {});
    ASSERT_TRUE (index->isUsable());

    // Both AIR ids match, and they come in the order of the tree.
    EXPECT_EQ (ucsResultNames (searchUCSCategoryIndex (*index, "ai*")), (juce::StringArray { "AIRBrst", "AIRHiss" }));
    EXPECT_EQ (ucsResultNames (searchUCSCategoryIndex (*index, "leak*")), juce::StringArray { "AIRHiss" });
    EXPECT_EQ (ucsResultNames (searchUCSCategoryIndex (*index, "door* wood*")), juce::StringArray { "DOORWood" });
    EXPECT_EQ (ucsResultNames (searchUCSCategoryIndex (*index, "metal* glass*")), juce::StringArray { "DOORWood" });
    // Each term matches some id, but no id has both, so the result is an invalid tree and not an
    // empty one.
    EXPECT_FALSE (searchUCSCategoryIndex (*index, "air* door*").isValid());
    EXPECT_FALSE (searchUCSCategoryIndex (*index, "\"air*").isValid());   // unbalanced quote: no error, nothing
    EXPECT_FALSE (searchUCSCategoryIndex (*index, "NOT").isValid());

    // The localised full name is indexed only for an index of that language.
    EXPECT_FALSE (searchUCSCategoryIndex (*index, "soplo*").isValid());
    // Built from the same tree; the language alone brings the localised name into the index.
    auto japanese = buildUCSCategoryIndex (ucsEditorTestTree(), "ja");
    EXPECT_EQ (ucsResultNames (searchUCSCategoryIndex (*japanese, "soplo*")), juce::StringArray { "AIRBrst" });

    // A missing tree gives an index that finds nothing.
    auto empty = buildUCSCategoryIndex ({}, {});
    EXPECT_FALSE (searchUCSCategoryIndex (*empty, "ai*").isValid());
}

TEST (UCSTypeAheadEditor, FloatingPopupIsWidenedAroundANarrowEditorAndClippedToTheUserArea)
{
    const juce::Rectangle<int> userArea (0, 0, 1920, 1040);
    const auto centred = UCSTypeAheadEditor::floatingPopupBounds ({ 500, 100, 300, 30 }, userArea);
    // The editor's 300 shrink by 3 at each side to 294 from x 503, then grow by 306 at each side:
    // x is 197 and the width 906. The top is 100 + 30 + 5 = 135.
    EXPECT_EQ (centred, juce::Rectangle<int> (197, 135, 906, 1040 - (135 + 30) - 50));

    const auto clipped = UCSTypeAheadEditor::floatingPopupBounds ({ 50, 100, 300, 30 }, userArea);
    // The left edge would be 53 - 306 = -253 and is cut off at 0. The right edge stays at 653, so
    // the popup gets narrower and does not shift.
    EXPECT_EQ (clipped.getX(), 0);
    EXPECT_EQ (clipped.getRight(), 53 + 294 + 306);

    const auto wide = UCSTypeAheadEditor::floatingPopupBounds ({ 100, 900, 800, 30 }, userArea);
    // An editor of 800 is wide enough and gets only the inset of 3. The height left is 1040 - 965
    // - 50 = 25.
    EXPECT_EQ (wide, juce::Rectangle<int> (103, 935, 794, 25));
}

/** A window holding an inline editor above room for its popup, or a floating editor, over the
    test tree in temp "catids". */
struct UCSEditorWindow : public ::testing::Test
{
    qltest::TempFolder support;
    QLApplication::Ptr app;
    std::unique_ptr<juce::Component> window;
    std::unique_ptr<UCSTypeAheadEditor> editor;
    int escapes = 0, returns = 0, focusLost = 0;
    juce::ValueTree chosen;

    UCSEditorWindow()
    {
        QLApplication::setSupportFolderOverride (support.get());
        app = QLApplication::getInstance();
        // Drops a tree that may still be in temp, so that a lookup by name finds the one added
        // next.
        app->temp.removeChild (app->temp.getChildWithName ("catids"), nullptr);
        app->temp.addChild (ucsEditorTestTree(), 0, nullptr);
    }

    ~UCSEditorWindow() override
    {
        // Takes away the test's foreground check; the editor is then destroyed before the window
        // that may hold it as a child.
        UCSTypeAheadEditor::setForegroundCheck (nullptr);
        editor.reset();
        window.reset();
        app->temp.removeChild (app->temp.getChildWithName ("catids"), nullptr);
        app = nullptr;
        QLApplication::setSupportFolderOverride ({});
    }

    // Builds the editor for one placement, counts its callbacks, and returns once the text field
    // has the keyboard focus. The temp tree has to be in place before this.
    void make (UCSTypeAheadEditor::Placement placement)
    {
        UCSTypeAheadEditor::setForegroundCheck ([] { return true; });
        editor = std::make_unique<UCSTypeAheadEditor> (placement, juce::String());
        editor->onEscape = [this] { ++escapes; };
        editor->onReturn = [this] { ++returns; };
        editor->onFocusLost = [this] { ++focusLost; };
        editor->onChosen = [this] (const juce::ValueTree& id) { chosen = id; };

        if (placement == UCSTypeAheadEditor::Placement::inlinePopup)
        {
            window = std::make_unique<juce::Component>();
            window->setBounds (100, 100, 800, 600);
            window->addAndMakeVisible (*editor);
            editor->setBounds (10, 10, 300, 30);
            window->addToDesktop (0);
            window->setVisible (true);
        }
        else
        {
            editor->setBounds (400, 100, 300, 30);
            editor->addToDesktop (0);
            editor->setVisible (true);
        }

        // Asks again on each pass, because a window that has just been shown may not get the focus
        // at the first try.
        ASSERT_TRUE (qltest::waitUntil ([this]
        {
            if (! editor->getTextEditor().hasKeyboardFocus (true))
                editor->takeFocusAndStartTimer();
            return editor->getTextEditor().hasKeyboardFocus (true);
        }));
    }
};

TEST_F (UCSEditorWindow, TypingOffersCategoriesAndKeysMoveChooseAndClose)
{
    make (UCSTypeAheadEditor::Placement::inlinePopup);

    editor->setText ("a");
    EXPECT_EQ (editor->getSuggestions(), nullptr);
    editor->setText ("ai");
    auto* popup = editor->getSuggestions();
    ASSERT_NE (popup, nullptr);
    EXPECT_EQ (popup->getParentComponent(), window.get());
    // The popup takes the window's full width and starts at the editor's lower edge, 10 + 30 = 40,
    // which leaves 560 of the 600.
    EXPECT_EQ (popup->getBounds(), juce::Rectangle<int> (0, 40, 800, 560));
    EXPECT_EQ (popup->getTreeView().getNumRowsInTree(), 2);
    EXPECT_TRUE (editor->isFocusTimerRunning());

    // The popup for "ai" is still open here, so a rejected query must close it and not leave old
    // rows behind.
    editor->setText ("\"ai");
    EXPECT_EQ (editor->getSuggestions(), nullptr);   // rejected by the full-text syntax

    editor->setText ("hiss");
    ASSERT_NE (editor->getSuggestions(), nullptr);
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    auto* tree = &editor->getSuggestions()->getTreeView();
    ASSERT_NE (tree->getSelectedItem (0), nullptr);
    EXPECT_EQ (tree->getNumSelectedItems(), 1);
    EXPECT_EQ (tree->getItemOnRow (0)->isSelected(), true);

    // Return on the row chooses it (the row has taken the focus).
    auto* list = editor->getSuggestions();
    // The focus arrives later. A focused component inside the list with a height of 60 is taken to
    // be the row itself.
    ASSERT_TRUE (qltest::waitUntil ([list]
    {
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        return focused != nullptr && list->isParentOf (focused) && focused->getHeight() == 60;
    }));
    auto* row = juce::Component::getCurrentlyFocusedComponent();
    EXPECT_TRUE (row->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (chosen["name"].toString(), "AIRHiss");
    // The owner gets the id with its five entries, not just its name.
    EXPECT_EQ (chosen.getNumChildren(), 5);

    // Escape closes the popup first, and only a second one reaches the owner.
    editor->setText ("air");
    // The row had the focus after the choice; the text field takes it back before the Escape
    // steps.
    editor->getTextEditor().grabKeyboardFocus();
    editor->setText ("ai");
    ASSERT_NE (editor->getSuggestions(), nullptr);
    editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_EQ (editor->getSuggestions(), nullptr);
    EXPECT_EQ (escapes, 0);
    editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_EQ (escapes, 1);
    // With no popup open, Return goes to the owner and not to a row.
    editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (returns, 1);
}

TEST_F (UCSEditorWindow, GoingBehindAnotherProgramClosesTheFloatingPopupAndReportsFocusLost)
{
    make (UCSTypeAheadEditor::Placement::floating);
    editor->setText ("door");
    auto* popup = editor->getSuggestions();
    ASSERT_NE (popup, nullptr);
    EXPECT_TRUE (popup->isOnDesktop());
    // Same sum as in the bounds test: 294 + 2 x 306 for an editor 300 wide.
    EXPECT_EQ (popup->getWidth(), 906);

    // Stands for another program coming to the front. No key or click follows, so the editor has
    // to notice by itself, hence the wait.
    UCSTypeAheadEditor::setForegroundCheck ([] { return false; });
    EXPECT_TRUE (qltest::waitUntil ([this] { return editor->getSuggestions() == nullptr && focusLost > 0; }));
}
}
