/*
 * Checks a label whose text is edited in an editor that offers suggestions in its popup menu. The
 * first test fills a juce::PopupMenu and hands a chosen id back by direct calls, so no menu has to
 * open; the others open and close the label's editor and swap its focus traverser. A JUCE GUI
 * initialiser is made at the start of each test because components need it.
 */
#include "../WidgetTestSupport.h"

#include "widgets/components/editors/EditLabel.h"
#include "widgets/components/editors/QLPopupTextEditor.h"

#include <memory>

namespace
{
juce::StringArray editLabelSuggestionItems (juce::PopupMenu& menu)
{
    juce::StringArray items;
    // The range 1 to 999 picks out the suggestions: separators have the id 0, and the text
    // editor's own commands, such as cut and paste, have ids above 1000.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().itemID > 0 && it.getItem().itemID < 1000)
            items.add (juce::String (it.getItem().itemID) + ":" + it.getItem().text);
    return items;
}

bool editLabelMenuHasSeparator (juce::PopupMenu& menu)
{
    juce::PopupMenu::MenuItemIterator it (menu);
    bool separator = false;
    while (it.next())
        separator = separator || it.getItem().isSeparator;
    return separator;
}
}

TEST (QLPopupTextEditor, TheMenuOffersTheSuggestionsThatStartWithTheText)
{
    juce::ScopedJuceInitialiser_GUI gui;
    QLPopupTextEditor editor ("EditText");
    editor.setSuggestions (std::make_shared<juce::StringArray> (juce::StringArray { "Door", "wind", "DOG", "Air" }));

    struct Case { const char* text; juce::StringArray items; };
    // Ids are places in the full suggestion list plus one, not places in the menu, and case is
    // ignored: "do" keeps Door as 1 and DOG as 3.
    const Case cases[] = { { "", { "1:Door", "2:wind", "3:DOG", "4:Air" } }, { "do", { "1:Door", "3:DOG" } }, { "zz", {} } };

    for (auto& c : cases)
    {
        editor.setText (c.text, false);
        juce::PopupMenu menu;
        editor.addPopupMenuItems (menu, nullptr);
        EXPECT_EQ (c.items, editLabelSuggestionItems (menu)) << c.text;
        EXPECT_TRUE (editLabelMenuHasSeparator (menu)) << c.text;
    }

    struct Listener : juce::TextEditor::Listener
    {
        void textEditorTextChanged (juce::TextEditor&) override  { ++changes; }
        int changes = 0;
    } listener;
    editor.addListener (&listener);
    // The text is still "zz" from the last case, so id 3 is looked up in the full list and not
    // among the matches.
    editor.performPopupMenuAction (3);
    EXPECT_EQ ("DOG", editor.getText());
    EXPECT_EQ (0, listener.changes);
    // The listener is declared after the editor and so destroyed before it; it must be taken off
    // first.
    editor.removeListener (&listener);

    // Without suggestions the menu is the text editor's own.
    QLPopupTextEditor plain ("plain");
    juce::PopupMenu menu;
    plain.addPopupMenuItems (menu, nullptr);
    EXPECT_TRUE (editLabelSuggestionItems (menu).isEmpty());
}

TEST (EditLabel, ClosingTheEditorShrinksTheLabelThenAnnouncesItOnce)
{
    juce::ScopedJuceInitialiser_GUI gui;
    EditLabel label ("EditText", "old");
    EXPECT_TRUE (label.getFont().isBold());
    EXPECT_EQ (13.0f, label.getFont().getHeight());
    label.setBounds (10, 10, 200, 20);

    int finished = 0;
    // Starts non-empty, so an empty rectangle later proves that the label had shrunk before the
    // signal ran.
    juce::Rectangle<int> boundsWhenFinished { 1, 1, 1, 1 };
    label.editingFinished.connect ([&] { ++finished; boundsWhenFinished = label.getBounds(); });

    label.showEditor();
    auto* editor = dynamic_cast<QLPopupTextEditor*> (label.getCurrentTextEditor());
    ASSERT_NE (nullptr, editor);
    EXPECT_EQ ("EditText", editor->getName());
    EXPECT_TRUE (editor->isMultiLine());
    editor->setText ("new");
    // False keeps the typed text; true would discard it.
    label.hideEditor (false);

    EXPECT_EQ (1, finished);
    EXPECT_EQ (juce::Rectangle<int>(), boundsWhenFinished);
    EXPECT_EQ ("new", label.getText());
}

TEST (EditLabel, TheTraverserFactoryReplacesTheDefaultUntilCleared)
{
    juce::ScopedJuceInitialiser_GUI gui;
    struct Marker : juce::KeyboardFocusTraverser {};
    EditLabel label ("EditText", {});

    label.setFocusTraverserFactory ([] { return std::make_unique<Marker>(); });
    EXPECT_NE (nullptr, dynamic_cast<Marker*> (label.createKeyboardFocusTraverser().get()));

    label.setFocusTraverserFactory (nullptr);
    auto traverser = label.createKeyboardFocusTraverser();
    EXPECT_EQ (nullptr, dynamic_cast<Marker*> (traverser.get()));
}
