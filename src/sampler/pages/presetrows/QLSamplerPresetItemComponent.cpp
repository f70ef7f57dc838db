/*
 * Lays a preset tree item out as a table row whose cells line up with the columns of the layout.
 * The constructor finds that layout by walking up the tree items, then makes one tag holder for
 * each column other than "Name". resized() places the holders and lays out the name, and paint()
 * draws the tint, the folder icon and the name with the same running x. A width change in the
 * layout reaches the row as a ValueTree listener and runs resized() again. The folder outline is a
 * single path, shared by the rows under a reference count.
 */
#include "sampler/pages/presetrows/QLSamplerPresetItemComponent.h"

#include "sampler/pages/presetrows/QLPresetBrowserHooks.h"
#include "sampler/pages/presetrows/QLSamplerTagHolder.h"

namespace
{
/** The folder outline of folder rows, made for the first row and freed with the last. */
struct PresetRowIconStore
{
    // Held while the count changes and the path is made or freed, so the two stay in step. get()
    // reads the path without it, relying on its own reference to keep the path alive.
    juce::SpinLock lock;
    int references = 0;
    // Owned by the store; outside the lock it is non-null exactly while references is above 0.
    juce::Path* shape = nullptr;
};

PresetRowIconStore& presetRowIcons()
{
    static PresetRowIconStore store;
    return store;
}

constexpr const char* presetRowIconOutline =
    "M1 3.5 C1 2.7 1.7 2 2.5 2 L5.6 2 C6 2 6.4 2.2 6.7 2.5 L7.9 3.8 L11.5 3.8 C12.3 3.8 13 4.5 13 5.3 "
    "L13 11 C13 11.8 12.3 12.5 11.5 12.5 L2.5 12.5 C1.7 12.5 1 11.8 1 11 Z "
    "M2.2 6 L2.2 11 C2.2 11.2 2.3 11.3 2.5 11.3 L11.5 11.3 C11.7 11.3 11.8 11.2 11.8 11 L11.8 6 Z";
}

/** One row's hold on the shared folder outline. */
class QLSamplerPresetItemComponent::IconReference
{
public:
    IconReference()
    {
        auto& store = presetRowIcons();
        const juce::SpinLock::ScopedLockType hold (store.lock);
        // The count is tested before it goes up: the first row sees 0 and parses the outline, the
        // second sees 1 and shares the path.
        if (store.references++ == 0)
            store.shape = new juce::Path (juce::Drawable::parseSVGPath (presetRowIconOutline));
    }

    ~IconReference()
    {
        auto& store = presetRowIcons();
        const juce::SpinLock::ScopedLockType hold (store.lock);
        // The count goes down before the test: with two rows, 2 to 1 keeps the path and 1 to 0
        // frees it. A row made later starts from 0 and parses the outline again.
        if (--store.references == 0)
        {
            delete store.shape;
            store.shape = nullptr;
        }
    }

    /** Valid while this reference lives. */
    const juce::Path& get() const  { return *presetRowIcons().shape; }

    JUCE_DECLARE_NON_COPYABLE (IconReference)
};

//==============================================================================
QLSamplerPresetItemComponent::QLSamplerPresetItemComponent (const juce::ValueTree& tree, juce::UndoManager* undo,
                                                            juce::TreeViewItem* owner)
    : icon (std::make_unique<IconReference>()), presetTree (tree), undoManager (undo), item (owner)
{
    // The layout lives on the root item; an item without one asks the items above it.
    for (auto* at = item; at != nullptr && ! columns.isValid(); at = at->getParentItem())
        if (auto* source = dynamic_cast<const QLPresetColumnSource*> (at))
            columns = source->getColumnLayout();

    // A ValueTree listener belongs to this very ValueTree object, not to the data it shares, so
    // the layout must stay in a member for changes to arrive. With no layout found the tree is
    // invalid and the row has no cells.
    columns.addListener (this);
    setInterceptsMouseClicks (false, true);
    setWantsKeyboardFocus (false);

    for (const auto& column : columns)
    {
        const auto name = column["name"].toString();
        if (name == "Name")
            continue;

        // The map owns the holder; adding it as a child does not. A second column of the same name
        // replaces the first one's holder in the map, which deletes it, and a deleted component
        // leaves its parent by itself.
        auto holder = std::make_shared<QLSamplerTagHolder> (name, presetTree);
        addAndMakeVisible (*holder);
        holders.set (name, holder);
    }
}

QLSamplerPresetItemComponent::~QLSamplerPresetItemComponent()
{
    columns.removeListener (this);
    removeAllChildren();
    holders.clear();
}

QLSamplerTagHolder* QLSamplerPresetItemComponent::getHolder (const juce::String& columnName) const
{
    // The lookup returns a copy of the shared pointer, so the raw pointer is good only as long as
    // the map keeps its own entry, which is until the row is destroyed.
    return holders.contains (columnName) ? holders[columnName].get() : nullptr;
}

juce::String QLSamplerPresetItemComponent::getName() const
{
    const auto name = presetTree["name"].toString();
    // Only nodes of type "0" lose an extension, and only the last one: "Bass.v2.abc" is shown as
    // "Bass.v2". Other types keep their dots.
    if (presetTree.getType().toString() == "0")
        return juce::File::createFileWithoutCheckingPath (name).getFileNameWithoutExtension();
    return name;
}

juce::StringArray QLSamplerPresetItemComponent::getColumnTexts() const
{
    juce::StringArray texts;
    for (const auto& column : columns)
    {
        const auto name = column["name"].toString();
        if (name == "Name")
        {
            texts.add (getName());
            continue;
        }

        juce::StringArray tags;
        if (auto* holder = getHolder (name))
            for (int i = 0; i < holder->getNumTags(); ++i)
                tags.add (holder->getTag (i)->getText());
        // A column without a holder or tags still adds an empty string, so the texts stay index
        // for index with getColumnWidths().
        texts.add (tags.joinIntoString (" "));
    }
    return texts;
}

juce::Array<int> QLSamplerPresetItemComponent::getColumnWidths() const
{
    juce::Array<int> widths;
    for (const auto& column : columns)
        widths.add ((int) column["width"]);
    return widths;
}

int QLSamplerPresetItemComponent::getIndentOffset() const
{
    if (item == nullptr)
        return 0;

    int depth = 0;
    // Counts the ancestors, root included: an item two levels below the root has depth 2, which at
    // an indent size of 20 gives 40. An item not yet in a view gives 0.
    for (auto* parent = item->getParentItem(); parent != nullptr; parent = parent->getParentItem())
        ++depth;

    auto* view = item->getOwnerView();
    return depth * (view != nullptr ? view->getIndentSize() : 0);
}

void QLSamplerPresetItemComponent::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // The tree passed in is the column that changed, so its parent is what must be the layout.
    if (tree.getParent() == columns && property == juce::Identifier ("width"))
        resized();
}

void QLSamplerPresetItemComponent::resized()
{
    // The row starts at the item's indent, the columns at the header's left edge: each cell is
    // moved back by the indent, and the name loses as much of its width.
    const int offset = getIndentOffset();
    // With Name 200 wide, the next column 100 and an indent of 40, the name is laid out in 200 -
    // 40 - 25 = 135 and the next holder starts at 200 - 40 = 160.
    int x = 0;
    bool sawName = false;

    for (const auto& column : columns)
    {
        const auto name = column["name"].toString();
        const int width = (int) column["width"];

        if (name == "Name")
        {
            sawName = true;
            juce::AttributedString text;
            text.append (getName(), juce::Font(), juce::Colours::white);
            text.setJustification (juce::Justification::centredLeft);
            // The 25 keeps the name to the right of the folder icon, which ends at 17. paint()
            // uses the same 25 and the same width, so change them together.
            nameLayout.createLayout (text, (float) juce::jmax (0, width - offset - 25));
        }
        else if (auto* holder = getHolder (name))
        {
            holder->setBounds (x - offset, 0, width, getHeight());
        }
        x += width;
    }

    // A layout that has columns must have a "Name" one, or nameLayout is never filled; an empty
    // layout is accepted.
    jassert (sawName || columns.getNumChildren() == 0);
}

void QLSamplerPresetItemComponent::paint (juce::Graphics& g)
{
    g.setFont (12.0f);

    if (item != nullptr && item->isSelected())
        g.fillAll (juce::Colour (0xff0000ff).withAlpha (0.35f));

    // Type "1" marks a folder. The outline is scaled, keeping its proportions, into a 14 by 14 box
    // at (3, 3).
    if (presetTree.getType().toString() == "1")
    {
        const auto& shape = icon->get();
        g.setColour (juce::Colours::white);
        g.fillPath (shape, shape.getTransformToScaleToFit (3.0f, 3.0f, 14.0f, 14.0f, true, juce::Justification::centred));
    }

    const int offset = getIndentOffset();
    int x = 0;
    g.setColour (juce::Colours::white);
    for (const auto& column : columns)
    {
        const int width = (int) column["width"];
        if (column["name"].toString() == "Name")
            nameLayout.draw (g, { (float) (x + 25), 0.0f, (float) (width - offset - 25), (float) getHeight() });
        x += width;
    }
}
