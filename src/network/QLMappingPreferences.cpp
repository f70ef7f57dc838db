/*
 * Edits the path mappings directly in the ValueTree it is given: labels and toggles are bound to
 * the row's properties, so a change takes effect without an apply step. Adding and deleting also
 * just change the tree. The column widths live in one small tree that the holder fills, the root
 * item carries and each row looks up through its parents, which keeps rows and header aligned. The
 * changes made here pass no undo manager, so they are not undoable.
 */
#include "network/QLMappingPreferences.h"

#include "app/branding/QLCustomization.h"
#include "platform/alerts/QLAlertPresenter.h"

namespace
{
// The customisation's picture of the name: its bitmap when it has one, else its vector icon
// drawn light grey (white under the mouse). Without either the button stays blank.
void setCustomisationImage (juce::DrawableButton& button, const juce::String& name)
{
    auto customization = QLCustomization::getInstance();
    if (auto image = customization->getImage (name); image.isValid())
    {
        // setImages keeps its own copies, so these drawables may be locals.
        juce::DrawableImage drawable;
        drawable.setImage (image);
        button.setImages (&drawable);
        return;
    }
    const auto icon = customization->getPath (name);
    if (icon.isEmpty())
        return;
    juce::DrawablePath normal, over;
    normal.setPath (icon);
    normal.setFill (juce::Colour (0xffd3d3d3));
    over.setPath (icon);
    over.setFill (juce::Colours::white);
    button.setImages (&normal, &over);
}
}

HTTPMappingComponent::HTTPMappingComponent (juce::ValueTree mappingRow, MappingTreeItem& owner)
    : row (mappingRow), item (owner)
{
    for (auto* label : { &findLabel, &replaceLabel })
    {
        // A single click starts editing, and losing the focus keeps the typed text instead of
        // discarding it.
        label->setEditable (true, false, false);
        addAndMakeVisible (label);
    }
    // After referTo, control and property share one value in both directions. A property the row
    // lacks reads as empty text or an unticked toggle.
    findLabel.getTextValue().referTo (row.getPropertyAsValue ("src", nullptr));
    replaceLabel.getTextValue().referTo (row.getPropertyAsValue ("dest", nullptr));
    regexToggle.getToggleStateValue().referTo (row.getPropertyAsValue ("regex", nullptr));
    auditionToggle.getToggleStateValue().referTo (row.getPropertyAsValue ("audition", nullptr));
    addAndMakeVisible (regexToggle);
    addAndMakeVisible (auditionToggle);
    setCustomisationImage (deleteButton, "trash");
    deleteButton.onClick = [this] { askToDelete(); };
    addAndMakeVisible (deleteButton);
}

void HTTPMappingComponent::askToDelete()
{
    if (QLAlertPresenter::askOkCancel (juce::translate ("Remove this entry"),
                                       juce::translate ("Are you sure you want to remove this entry?")))
    {
        // `parent` is a local handle because the removal can destroy this component. Touch no
        // member after removeChild.
        auto parent = row.getParent();
        parent.removeChild (row, nullptr);   // deletes this component with its item
    }
}

// Places the cells from left to right in the header's column order. With widths 200, 200, 60 and
// 70 they start at 0, 200, 400 and 460, and the delete button lands at 530, below the add button.
void HTTPMappingComponent::resized()
{
    const auto widths = item.findColumnWidths();
    int x = 0;
    const auto place = [&] (juce::Component& c, const char* column)
    {
        const int w = (int) widths.getProperty (column, 0);
        jassert (w > 0);
        c.setBounds (x, 0, w, getHeight());
        x += w;
    };
    place (findLabel, "find");
    place (replaceLabel, "replace");
    place (regexToggle, "regex");
    place (auditionToggle, "audition");
    deleteButton.setBounds (x, 0, getHeight(), getHeight());
}

// The component keeps a reference to this item for its layout, so it must not outlive the item.
std::unique_ptr<juce::Component> MappingTreeItem::createItemComponent()
{
    return std::make_unique<HTTPMappingComponent> (getNode(), *this);
}

// Starts at the item itself and climbs. Rows made without widths hold an invalid tree and are
// passed over until the root is reached; if nobody carries widths, the result is invalid too.
juce::ValueTree MappingTreeItem::findColumnWidths() const
{
    for (auto* i = static_cast<const juce::TreeViewItem*> (this); i != nullptr; i = i->getParentItem())
        if (auto* mapping = dynamic_cast<const MappingTreeItem*> (i); mapping != nullptr && mapping->columnWidths.isValid())
            return mapping->columnWidths;
    return {};
}

HTTPMappingHolder::HTTPMappingHolder (juce::ValueTree mappingTree) : mappings (mappingTree)
{
    // These widths must be set before the header columns and root item below use them. Their sum,
    // 530, is also the fixed header width in resized().
    columnWidths.setProperty ("find", 200, nullptr);
    columnWidths.setProperty ("replace", 200, nullptr);
    columnWidths.setProperty ("regex", 60, nullptr);
    columnWidths.setProperty ("audition", 70, nullptr);

    // The flags leave out resizing, so the user cannot drag a column away from the cells beneath
    // it.
    const int flags = juce::TableHeaderComponent::visible | juce::TableHeaderComponent::appearsOnColumnMenu;
    header.addColumn (juce::translate ("FIND"), 1, columnWidths["find"], 30, -1, flags);
    header.addColumn (juce::translate ("REPLACE"), 2, columnWidths["replace"], 30, -1, flags);
    header.addColumn (juce::translate ("REGEX"), 3, columnWidths["regex"], 30, -1, flags);
    header.addColumn (juce::translate ("AUDITION"), 4, columnWidths["audition"], 30, -1, flags);
    addAndMakeVisible (header);

    rootItem = std::make_unique<MappingTreeItem> (mappings, &undoManager, columnWidths);
    treeView.setRootItemVisible (false);
    treeView.setIndentSize (0);
    treeView.setRootItem (rootItem.get());
    // The root is hidden, and its rows show only while it is open.
    rootItem->setOpen (true);
    addAndMakeVisible (treeView);

    setCustomisationImage (addButton, "plus");
    addButton.onClick = [this] { addMapping(); };
    addAndMakeVisible (addButton);
}

HTTPMappingHolder::~HTTPMappingHolder()
{
    // The view does not own its root item, and `rootItem` is destroyed before `treeView`, so the
    // view must let go of it first.
    treeView.setRootItem (nullptr);
}

void HTTPMappingHolder::addMapping()
{
    juce::ValueTree row ("map");
    row.setProperty ("src", "Library", nullptr);
    row.setProperty ("dest", "NewLibrary", nullptr);
    // Goes in at index 0, and because the first matching row wins, a new mapping takes precedence
    // over older ones. Regex and audition are unset and read as false. The properties are set
    // beforehand so that listeners see a finished row.
    mappings.addChild (row, 0, nullptr);
}

void HTTPMappingHolder::resized()
{
    header.setBounds (0, 0, 530, 20);
    addButton.setBounds (530, 0, 20, 20);
    // The list starts below the 20-pixel header; jmax stops its height going negative when the
    // component is lower than that.
    treeView.setBounds (0, 20, getWidth(), juce::jmax (0, getHeight() - 20));
}
