/*
 * Shows and edits one subscription entry of a ValueTree. The two labels are bound to the entry's
 * properties, so the buttons change only the tree and the text follows, also after an undo.
 * Picking a folder runs straight from the click, while removal is posted to the message queue
 * because it can end this object's life. The flex nodes made in the constructor are applied
 * whenever the row is resized.
 */
#include "scanning/prefs/QLScanSubscriberRowComponent.h"

#include "app/branding/QLCustomization.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/choosers/QLChooserPresenter.h"
#include "platform/flex/QLFlexNode.h"
#include "widgets/buttons/QLInterfaceButton.h"
#include "widgets/layout/QLYogaLayout.h"

namespace
{
// The 20 pixel square matches the width and height the buttons get in the row's layout; insets of
// 2 leave 16 by 16 for the shape.
std::unique_ptr<QLInterfaceButton> subscriberRowButton (const juce::String& name, const juce::String& shape)
{
    auto button = std::make_unique<QLInterfaceButton> (name, false);
    QLInterfaceButtonStyle style;
    style.normalPath = QLCustomization::getInstance()->getPath (shape);
    style.fillColour = 0xffd3d3d3;
    style.toggledOnColour = 0xffffffff;
    style.width = style.height = 20;
    style.insetTop = style.insetLeft = style.insetBottom = style.insetRight = 2;
    button->setStyle (style, true);
    return button;
}

QLFlexNode* subscriberRowNode (juce::Component* component, float width, float grow)
{
    auto* node = QLFlexNode::create();
    node->setContext (component);
    node->setHeight (20.0f);
    // QLFlexNode::undefined is passed for a free width. It has to be tested with isnan, as a NaN
    // compares unequal even to itself.
    if (! std::isnan (width))
        node->setWidth (width);
    node->setFlexGrow (grow);
    node->setMargin (QLFlexNode::Edge::Right, 5.0f);
    return node;
}
}

void QLScanSubscriberRowComponent::FreeLayout::operator() (QLFlexNode* node) const
{
    QLFlexNode::freeRecursive (node);
}

QLScanSubscriberRowComponent::QLScanSubscriberRowComponent (const juce::ValueTree& subscription, juce::UndoManager* undo)
    : entry (subscription), undoManager (undo)
{
    for (auto* label : { &sourceLabel, &destLabel })
    {
        label->setColour (juce::Label::textColourId, juce::Colour (0xffd3d3d3));
        label->setJustificationType (juce::Justification::centredLeft);
        addAndMakeVisible (*label);
    }

    sourceLabel.getTextValue().referTo (entry.getPropertyAsValue ("source", undoManager));
    destLabel.getTextValue().referTo (entry.getPropertyAsValue ("folder", undoManager));

    pickButton = subscriberRowButton ("destpicker", "folderflat");
    pickButton->clicked.connect ([this] (bool) { pickFolder(); });
    addAndMakeVisible (*pickButton);

    deleteButton = subscriberRowButton ("delbutton", "trash");
    // Removing the entry deletes this row with its button: not from inside the button's click.
    deleteButton->clicked.connect ([this] (bool)
    {
        // The row may be gone before the message is handled, for instance when the page closes, so
        // the callback holds a SafePointer and not a plain this.
        juce::MessageManager::callAsync ([row = juce::Component::SafePointer<QLScanSubscriberRowComponent> (this)]
        {
            if (row != nullptr)
                row->removeEntry();
        });
    });
    addAndMakeVisible (*deleteButton);

    layout.reset (QLFlexNode::create());
    layout->setFlexDirection (QLFlexNode::Direction::Row);
    layout->setMargin (QLFlexNode::Edge::Left, 5.0f);
    layout->insertChild (subscriberRowNode (&sourceLabel, 150.0f, 0.0f), 0);
    // The one child that grows: the fixed widths and the four right margins take 150 + 20 + 20 +
    // 20 = 210 pixels, and the folder label gets the rest.
    layout->insertChild (subscriberRowNode (&destLabel, QLFlexNode::undefined, 1.0f), 1);
    layout->insertChild (subscriberRowNode (pickButton.get(), 20.0f, 0.0f), 2);
    layout->insertChild (subscriberRowNode (deleteButton.get(), 20.0f, 0.0f), 3);
}

// Defaulted here and not in the header, where QLInterfaceButton is only declared and its
// unique_ptr could not delete it.
QLScanSubscriberRowComponent::~QLScanSubscriberRowComponent() = default;

QLInterfaceButton& QLScanSubscriberRowComponent::getPickButton() noexcept    { return *pickButton; }
QLInterfaceButton& QLScanSubscriberRowComponent::getDeleteButton() noexcept  { return *deleteButton; }

void QLScanSubscriberRowComponent::pickFolder()
{
    QLChooserRequest request;
    request.title = "Choose where the folder now exists";
    request.mode = QLChooserRequest::Mode::openFolders;
    const juce::File current (entry["folder"].toString());
    // A stored path that is no longer a directory gives the chooser an empty location instead of a
    // dead one.
    request.initialLocation = current.isDirectory() ? current : juce::File();

    const auto chosen = QLChooserPresenter::chooseOne (request);

    // An empty File means nothing was chosen, so the entry keeps both its folder and its valid
    // state.
    if (chosen == juce::File())
        return;

    // Valid first: the watcher restarts the scan when the folder changes, and only follows
    // valid entries.
    entry.setProperty ("valid", true, undoManager);
    // No new transaction is begun between the two changes, so one undo takes back both. The bound
    // folder label updates from this call.
    entry.setProperty ("folder", chosen.getFullPathName(), undoManager);
}

void QLScanSubscriberRowComponent::removeEntry()
{
    if (! QLAlertPresenter::askOkCancel ("Remove this entry", "Are you sure you want to remove this entry?"))
        return;

    // An entry already detached from its list has no valid parent, and then there is nothing to
    // remove. The removal stays the last statement, since this row may be deleted as a result and
    // its members must not be touched afterwards.
    auto parent = entry.getParent();

    if (parent.isValid())
        parent.removeChild (entry, undoManager);
}

void QLScanSubscriberRowComponent::resized()
{
    // Both dimensions are given here, as the row fits itself into the size it was handed.
    layout->calculateLayout ((float) getWidth(), (float) getHeight());
    yogaApplyRootLayout (layout.get());
}
