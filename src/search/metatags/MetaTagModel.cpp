/*
 * Feeds a list box from a value tree: refreshComponentForRow binds each row's component to the
 * child at that row, and selections, double-clicks and the paste menu work on the same tree.
 * setListBox must have been called for a double-click to open an editor. Refreshing the list box
 * after a paste is left to whoever listens to the tree.
 */
#include "search/metatags/MetaTagModel.h"

#include "search/metatags/QLEditComponent.h"
#include "search/metatags/QLMetatagClipboard.h"

MetaTagModel::MetaTagModel (const juce::ValueTree& listTree, const juce::Identifier& type,
                            std::function<void (const juce::ValueTree&)> onSelection)
    : tree (listTree), childType (type), selectionCallback (std::move (onSelection))
{
    showMenu = [] (juce::PopupMenu& menu, std::function<void (int)> chosen)
    {
        menu.showMenuAsync (juce::PopupMenu::Options(), [chosen] (int id) { chosen (id); });
    };
}

void MetaTagModel::appendItems (const juce::StringArray& items)
{
    for (auto& text : items)
    {
        juce::ValueTree child (childType);
        child.setProperty ("name", text, nullptr);
        tree.appendChild (child, nullptr);
    }
}

int MetaTagModel::getNumRows()
{
    return tree.getNumChildren();
}

void MetaTagModel::paintListBoxItem (int, juce::Graphics& g, int, int, bool selected)
{
    if (selected)
        g.fillAll (juce::Colour (0xff5c5b56));
}

// The list box hands over existing, so it must be reused or deleted here. A row past the end gets
// an invalid child and therefore no component.
juce::Component* MetaTagModel::refreshComponentForRow (int row, bool, juce::Component* existing)
{
    const auto child = tree.getChild (row);

    if (! child.isValid())
    {
        delete existing;
        return nullptr;
    }

    if (auto* component = dynamic_cast<QLEditComponent*> (existing))
    {
        if (component->getChild() != child)
            component->setChild (child);

        return component;
    }

    delete existing;
    return new QLEditComponent (child);
}

void MetaTagModel::listBoxItemClicked (int, const juce::MouseEvent& event)
{
    if (! event.mods.isPopupMenu())
        return;

    const auto items = QLMetatagClipboard::currentItems();
    juce::PopupMenu menu;
    menu.addItem (1, "Paste Items from Clipboard", ! items.isEmpty());

    // The menu answers later, so the lambda holds its own copy of the items. A dismissed menu
    // gives 0 and pastes nothing.
    showMenu (menu, [this, items] (int id)
    {
        if (id == 1 && ! items.isEmpty())
            appendItems (items);
    });
}

void MetaTagModel::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    if (listBox != nullptr)
        if (auto* component = dynamic_cast<QLEditComponent*> (listBox->getComponentForRowNumber (row)))
            component->showEditor();
}

void MetaTagModel::selectedRowsChanged (int lastRowSelected)
{
    // -1 means that nothing is selected, and the callback then gets an invalid tree.
    if (selectionCallback != nullptr)
        selectionCallback (lastRowSelected < 0 ? juce::ValueTree() : tree.getChild (lastRowSelected));
}
