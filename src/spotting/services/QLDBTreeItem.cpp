/*
 * Builds the rows of the spot-list tree lazily and draws them. A QLDBTreeItem wraps one node and
 * creates its sub-rows when opened, dropping them when closed; the tree view asks it for a
 * QLDraggableTreeViewItem to show on screen. That component paints the icon and title, hosts the
 * title editor and turns clicks into selection changes, which the item reports to the owning
 * QLTreeView. Row components share two icons through a use count, guarded by a spin lock.
 */
#include "spotting/services/QLDBTreeItem.h"

#include "app/services/QLCustomization.h"
#include "spotting/services/QLTreeView.h"

namespace
{
    std::atomic<int> spotRowHeight { 18 };

    /** The two row icons, taken from the customisation's images when the first row needs them
        and let go with the last row. */
    struct SharedTreeIcons
    {
        juce::SpinLock lock;
        int users = 0;
        juce::Image folder, sound;
    };

    SharedTreeIcons& treeIcons()
    {
        static SharedTreeIcons icons;
        return icons;
    }

    void retainIcons()
    {
        auto& icons = treeIcons();
        const juce::SpinLock::ScopedLockType sl (icons.lock);

        // Only the step from 0 to 1 loads images; a second row raises the count to 2 and reuses
        // them. Without a customisation the images stay invalid until the count has fallen back to
        // 0 and a new row loads again.
        if (icons.users++ == 0)
        {
            auto customization = QLCustomization::getInstance();
            icons.folder = customization != nullptr ? customization->getImage ("folderalt") : juce::Image();
            icons.sound = customization != nullptr ? customization->getImage ("waveform") : juce::Image();
        }
    }

    void releaseIcons()
    {
        auto& icons = treeIcons();
        const juce::SpinLock::ScopedLockType sl (icons.lock);

        if (--icons.users == 0)
        {
            icons.folder = {};
            icons.sound = {};
        }
    }
}

//==============================================================================
QLDBTreeItem::QLDBTreeItem (std::shared_ptr<QLTreeBase> nodeToShow, juce::ValueTree sharedState)
    : node (std::move (nodeToShow)), state (std::move (sharedState))
{
    // With a null node the tree stays invalid, and the row has no children to show.
    if (node != nullptr)
        tree = node->getNode();
}

QLDBTreeItem::~QLDBTreeItem() = default;

int QLDBTreeItem::getItemHeight() const
{
    return getSpotRowHeight();
}

std::unique_ptr<juce::Component> QLDBTreeItem::createItemComponent()
{
    auto row = std::make_unique<QLDraggableTreeViewItem> (node, *this, state);
    // A plain pointer beside the owner's unique_ptr: it does not keep the component alive.
    rowComponent = row.get();
    return row;
}

juce::String QLDBTreeItem::getUniqueName() const
{
    // The type is part of the name, so a folder and an item with the same record id differ: type
    // "f" with recid 12 gives "f12". A node without an id gets -1.
    return tree.getType().toString() + tree.getProperty ("recid", -1).toString();
}

void QLDBTreeItem::itemOpennessChanged (bool isNowOpen)
{
    // Closing deletes the sub-rows and whatever was open below them. Opening builds only when
    // there are none, so rows made earlier by buildSubItems are kept.
    if (! isNowOpen)
        clearSubItems();
    else if (getNumSubItems() == 0)
        buildSubItems();
}

void QLDBTreeItem::itemSelectionChanged (bool)
{
    // The cast gives null when the row is in no view or in another kind of tree view; nobody is
    // told then.
    if (auto* view = dynamic_cast<QLTreeView*> (getOwnerView()))
        view->selectionDidChange();
}

void QLDBTreeItem::buildSubItems()
{
    clearSubItems();

    if (node == nullptr)
        return;

    for (int i = 0; i < tree.getNumChildren(); ++i)
    {
        auto child = tree.getChild (i);
        std::shared_ptr<QLTreeBase> childNode;
        // Any child type other than "f" is treated as a sound item. Each child node receives this
        // row's node as its parent.
        if (child.hasType ("f"))
            childNode = std::make_shared<QLSpotFolder> (child, node);
        else
            childNode = std::make_shared<QLSpotItem> (child, node);
        // The tree view item takes ownership of the new row, which shares this row's state tree.
        addSubItem (new QLDBTreeItem (childNode, state));
    }
}

int QLDBTreeItem::getSpotRowHeight() noexcept
{
    return spotRowHeight.load();
}

void QLDBTreeItem::setSpotRowHeight (int height) noexcept
{
    spotRowHeight = height;
}

//==============================================================================
QLDraggableTreeViewItem::QLDraggableTreeViewItem (std::shared_ptr<QLTreeBase> shown, QLDBTreeItem& ownerItem,
                                                  juce::ValueTree sharedState)
    : node (std::move (shown)), owner (ownerItem), state (std::move (sharedState))
{
    retainIcons();
    setInterceptsMouseClicks (true, true);
}

// The flag is cleared first so that a focus message still in the queue finds the row dead and
// leaves it alone.
QLDraggableTreeViewItem::~QLDraggableTreeViewItem()
{
    *alive = false;
    releaseIcons();
}

juce::Image QLDraggableTreeViewItem::getFolderIcon()
{
    // The returned image is a reference-counted handle, so it stays usable after the lock is
    // released and even after the last row lets the icons go.
    const juce::SpinLock::ScopedLockType sl (treeIcons().lock);
    return treeIcons().folder;
}

juce::Image QLDraggableTreeViewItem::getSoundIcon()
{
    const juce::SpinLock::ScopedLockType sl (treeIcons().lock);
    return treeIcons().sound;
}

int QLDraggableTreeViewItem::getIconUsers() noexcept
{
    const juce::SpinLock::ScopedLockType sl (treeIcons().lock);
    return treeIcons().users;
}

void QLDraggableTreeViewItem::showEditor()
{
    if (node == nullptr)
        return;

    editor = std::make_unique<juce::TextEditor> ("title");
    editor->setText (node->getTitle(), false);
    editor->setBorder ({});
    addAndMakeVisible (*editor);
    // The row's own size has not changed, so JUCE will not call this by itself and the new editor
    // would have no bounds.
    resized();

    // Focus is given once the row is on screen, not inside the call that opened the editor.
    juce::MessageManager::callAsync ([weak = std::weak_ptr<bool> (alive), this]
    {
        // The weak pointer is tested before any member is touched, because the row may have been
        // deleted between posting and delivery. The editor may be gone as well.
        if (auto living = weak.lock(); living != nullptr && *living && editor != nullptr)
            editor->grabKeyboardFocus();
    });
}

void QLDraggableTreeViewItem::paint (juce::Graphics& g)
{
    if (node == nullptr || editor != nullptr)
        return;

    auto area = getLocalBounds();
    const auto icon = node->isFolder() ? getFolderIcon() : getSoundIcon();
    // The icon takes a square at the left: a row 18 high gives an 18 by 18 square, reduced to 14
    // by 14. The font is then 13 high, and never below 10.
    const auto iconArea = area.removeFromLeft (getHeight()).reduced (2);

    if (icon.isValid())
        g.drawImage (icon, iconArea.toFloat(), juce::RectanglePlacement::centred);

    g.setColour (node->getTransferredFlag() ? juce::Colours::grey : findColour (juce::Label::textColourId, true));
    g.setFont ((float) juce::jmax (10, getHeight() - 5));
    g.drawText (node->getTitle(), area.withTrimmedLeft (2), juce::Justification::centredLeft, true);
}

void QLDraggableTreeViewItem::resized()
{
    if (editor != nullptr)
        editor->setBounds (getLocalBounds());
}

void QLDraggableTreeViewItem::mouseDown (const juce::MouseEvent& e)
{
    // A plain click selects this row and deselects the others. With command held the row toggles,
    // and with shift held it is added; both leave the other rows selected.
    owner.setSelected (! e.mods.isCommandDown() || ! owner.isSelected(), ! e.mods.isCommandDown() && ! e.mods.isShiftDown());
}
