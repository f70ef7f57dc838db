/*
 * Shows the values of one field as a list or tree under a field chooser, and passes the user's
 * choices to callbacks set by the owner. The owner supplies field names and values; choosing a
 * field or a value calls back, and the owner may answer with new values, which rebuild the tree.
 * The scene button offers a second way to choose a value, through a sorted menu. The latest value
 * list is kept for the text export in the context menu. Menus run asynchronously, so their
 * callbacks check that the view still exists.
 */
#include "search/summary/QLSummaryView.h"
#include "platform/files/FileReplacement.h"

#include "foundation/text/QLNaturalSort.h"
#include "app/preferences/QLApplication.h"
#include "app/branding/QLCustomization.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/choosers/QLChooserPresenter.h"
#include "search/summary/QLSummaryTreeViewRootItem.h"
#include "widgets/buttons/QLInterfaceButton.h"

namespace
{
    constexpr int summaryTreeTextColourId = 0x1000281;

    juce::Colour summaryColourFrom (const juce::ValueTree& prefs, const juce::Identifier& key)
    {
        // Read as ARGB hex digits, so an opaque colour needs its alpha digits as well: "ff336699".
        return juce::Colour ((juce::uint32) prefs.getProperty (key, "ffffff").toString().getHexValue64());
    }

    juce::String summaryShownFieldName (const juce::String& name)
    {
        // Only the shown name is translated; the callbacks get the stored name, found through the
        // item's position.
        return QLApplication::getInstance()->localise (name == "_TrackColour" ? juce::String ("TrackColour") : name);
    }
}

QLSummaryView::QLSummaryView (juce::ValueTree colourPreferences)
    : colours (colourPreferences.isValid() ? colourPreferences : QLApplication::getInstance()->colours)
{
    setName ("summary");

    tree.setRootItemVisible (false);
    tree.setColour (juce::TreeView::backgroundColourId, juce::Colour (0xfff5f4f5));
    // Zero alpha, so the tree draws no selection background of its own.
    tree.setColour (juce::TreeView::selectedItemBackgroundColourId, juce::Colour (0x00ffffff));
    tree.setIndentSize (10);
    addAndMakeVisible (tree);

    fieldBox.addListener (this);
    addAndMakeVisible (fieldBox);

    sceneButton = std::make_unique<QLInterfaceButton> ("Scene", false);
    QLInterfaceButtonStyle style;
    style.normalPath = QLCustomization::getInstance()->getPath ("clapper");
    style.fillColour = 0xffacacac;
    style.width = style.height = 20;
    sceneButton->setStyle (style, false);
    sceneButton->setTooltip ("Scene Lookup");
    sceneButton->clicked.connect ([this] (bool) { showSceneLookup(); });
    addAndMakeVisible (*sceneButton);

    // JUCE ties a listener to this ValueTree object and not to the data it shares, so changes
    // arrive only while this member lives.
    colours.addListener (this);
    // The listener reports later changes only, so the current colours are applied once here,
    // replacing the background set above.
    applyColours();
}

QLSummaryView::~QLSummaryView()
{
    colours.removeListener (this);
    // The tree view borrows the root item, so it must let go before the shared pointer frees it.
    tree.setRootItem (nullptr);
}

juce::Component& QLSummaryView::getSceneButton() noexcept
{
    return *sceneButton;
}

void QLSummaryView::setFieldNames (SharedStrings names, const juce::String& selectedName)
{
    fieldNames = names;
    // Silent, as is the selection below: filling the box must not look like a user's choice and
    // call fieldChosen.
    fieldBox.clear (juce::dontSendNotification);
    if (names == nullptr)
        return;

    // Ids are the index plus 1, because a combo box keeps id 0 for "nothing selected".
    for (int i = 0; i < names->size(); ++i)
        fieldBox.addItem (summaryShownFieldName ((*names)[i]), i + 1);

    // A name that is not in the list leaves the box without a selection.
    const int index = names->indexOf (selectedName);
    if (index >= 0)
        fieldBox.setSelectedId (index + 1, juce::dontSendNotification);
}

juce::String QLSummaryView::getCurrentField() const
{
    const int id = fieldBox.getSelectedId();
    // Id 0, with nothing selected, gives an empty name.
    if (fieldNames == nullptr || id < 1 || id > fieldNames->size())
        return {};
    return (*fieldNames)[id - 1];
}

void QLSummaryView::setSummaryValues (SharedStrings newValues, juce::juce_wchar separator, bool colourList)
{
    values = newValues;
    // Without values the tree on show stays as it is.
    if (values == nullptr || values->isEmpty())
        return;

    auto newRoot = std::make_shared<QLSummaryTreeViewRootItem> (values, separator, colourList);
    newRoot->onSelectionChanged = [this] (const juce::var& chosen) { onValuesChosen (chosen); };

    // A folder tree keeps which folders the user had open across rebuilds; a flat list has
    // nothing worth keeping.
    std::unique_ptr<juce::XmlElement> openness;
    // Must be read before the new root goes in, since it describes the tree on show; true includes
    // the scroll position.
    if (rootItem != nullptr && separator != 0)
        openness = tree.getOpennessState (true);

    // The tree view switches to the new root first; the assignment after it may free the old one.
    tree.setRootItem (newRoot.get());
    rootItem = newRoot;

    // Folders are matched by their unique names, and true brings back the selection as well.
    if (openness != nullptr)
        tree.restoreOpennessState (*openness, true);
}

void QLSummaryView::onValuesChosen (const juce::var& chosen)
{
    // The search that valueChosen starts may rebuild the tree while the chosen item is still
    // inside its selection callback: keep the old root alive until the callback returns.
    auto keepAlive = rootItem;
    // Only the first chosen value is passed on, and an empty selection calls nothing.
    if (valueChosen && chosen.size() > 0)
        valueChosen (getCurrentField(), chosen[0].toString());
}

void QLSummaryView::comboBoxChanged (juce::ComboBox*)
{
    if (! fieldChosen || fieldNames == nullptr)
        return;

    // With nothing selected the index is -1, for which StringArray returns an empty string.
    const auto name = (*fieldNames)[fieldBox.getSelectedId() - 1];
    // The lookup is pointless while the scene field itself is on show.
    sceneButton->setVisible (name != "Scene");
    fieldChosen (name);
}

bool QLSummaryView::getSceneLookupValues (juce::StringArray& sorted) const
{
    // The button is named after the field it looks up.
    const auto field = sceneButton->getName();

    if (! fieldValuesQuery || fieldNames == nullptr || ! fieldNames->contains (field))
        return false;

    // This local list hides the member of the same name; the values on show are not touched.
    auto values = fieldValuesQuery (field);
    if (values == nullptr)
        return false;

    // Take 1, take 2, Take 10: numbers by their value, letters without case.
    sorted = *values;
    // Sorts the caller's copy, so the list that the query returned keeps its order.
    QLNaturalSort::sort (sorted);
    return true;
}

juce::PopupMenu QLSummaryView::createSceneMenu (const juce::String& field, const juce::StringArray& sorted)
{
    juce::PopupMenu menu;
    menu.addSectionHeader (field + " " + "Summary");
    // Ids start at 1, because a menu reports 0 when it is dismissed.
    for (int i = 0; i < sorted.size(); ++i)
        menu.addItem (i + 1, sorted[i], true, false);
    return menu;
}

void QLSummaryView::sceneChosen (const juce::StringArray& sorted, int result)
{
    // Result 3 stands for sorted[2].
    if (result > 0 && result <= sorted.size() && fieldValueChosen)
        fieldValueChosen (sceneButton->getName(), sorted[result - 1]);
}

void QLSummaryView::showSceneLookup()
{
    juce::StringArray sorted;
    if (! getSceneLookupValues (sorted))
        return;

    // The view may be deleted while the menu is open. The callback also holds its own copy of the
    // list, so the result still matches the items that were shown.
    juce::Component::SafePointer<QLSummaryView> safeThis (this);
    createSceneMenu (sceneButton->getName(), sorted)
        .showMenuAsync (juce::PopupMenu::Options().withTargetComponent (sceneButton.get()),
                        [safeThis, sorted] (int result)
                        {
                            if (safeThis != nullptr)
                                safeThis->sceneChosen (sorted, result);
                        });
}

void QLSummaryView::mouseDown (const juce::MouseEvent& e)
{
    if (! e.mods.isPopupMenu())
        return;

    juce::PopupMenu menu;
    // Greyed out until a list has been set.
    menu.addItem (1, "Export List", values != nullptr);
    juce::Component::SafePointer<QLSummaryView> safeThis (this);
    menu.showMenuAsync (juce::PopupMenu::Options(), [safeThis] (int result)
    {
        if (safeThis != nullptr && result == 1)
            safeThis->exportList();
    });
}

void QLSummaryView::exportList()
{
    // Tested again, because the values can change while the menu is open.
    if (values == nullptr)
        return;

    QLChooserRequest request;
    request.title = "Summary Export";
    request.patterns = "*.txt";
    request.mode = QLChooserRequest::Mode::save;
    request.warnAboutOverwriting = true;

    const auto chosen = QLChooserPresenter::chooseOne (request);
    if (chosen == juce::File())
        return;

    // The dialog warned about the name the user typed; a forced ".txt" may land on another
    // file, which deserves its own warning.
    const auto target = chosen.withFileExtension ("txt");
    // "list.csv" becomes "list.txt", which the dialog did not ask about; for a name already ending
    // in ".txt" both files are equal and no second question appears.
    if (target != chosen && target.existsAsFile()
        && ! QLAlertPresenter::askOkCancel ("Summary Export",
                                            "\"" + target.getFileName() + "\" already exists. Do you want to replace it?"))
        return;

    const auto error = writeExport (target);
    if (error.isNotEmpty())
        QLAlertPresenter::showMessage ("Summary Export", error);
}

juce::String QLSummaryView::writeExport (const juce::File& file) const
{
    // Forced here too, so the extension holds for a caller other than exportList; applying it
    // twice changes nothing.
    const auto target = file.withFileExtension ("txt");
    if (values == nullptr)
        return "There is no list to export.";

    // Written beside the target and moved over it only when complete, so a failure leaves an
    // existing file as it was.
    const auto written = writeFileWhole (target, [this] (juce::OutputStream& out)
    {
        // Turns false at the first failed write, which ends the loop and is returned to the file
        // writer.
        bool ok = true;
        for (int i = 0; i < values->size() && ok; ++i)
        {
            // The separator goes before each value but the first, so A, B and C give "A\rB\rC"
            // with nothing after the last.
            if (i > 0)
                ok = out.writeByte ('\r');
            const auto& value = (*values)[i];
            ok = ok && out.write (value.toRawUTF8(), value.getNumBytesAsUTF8());
        }
        return ok;
    });
    if (written.failed())
        return "The list could not be written to \"" + target.getFullPathName() + "\": " + written.getErrorMessage();
    return {};
}

void QLSummaryView::resized()
{
    const int width = getWidth();
    fieldBox.setBounds (10, 0, juce::jmin (width - 30, 220), 20);
    sceneButton->setBounds (width - 25, 0, 20, 20);
    // The top 30 pixels belong to the chooser row; a view lower than that gets a tree of height 0,
    // not a negative one.
    tree.setBounds (0, 30, width, juce::jmax (0, getHeight() - 30));
}

void QLSummaryView::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    // Other preferences live in the same tree, so unrelated changes are filtered out by name.
    if (property.toString() == "summaryBGColor" || property.toString() == "summaryTextColor")
        applyColours();
}

void QLSummaryView::applyColours()
{
    tree.setColour (juce::TreeView::backgroundColourId, summaryColourFrom (colours, "summaryBGColor"));
    // Set on the tree because the items look it up on their owner view while painting.
    tree.setColour (summaryTreeTextColourId, summaryColourFrom (colours, "summaryTextColor"));
    tree.repaint();
}
