#include "widgets/lists/QLReOrderComponent.h"

#include "app/branding/QLCustomization.h"
#include "platform/alerts/QLAlertPresenter.h"

namespace
{
const juce::Colour reorderDisabledColour (0xff4b4b4b);
}

/** The grip at a row's left end: drawn from the customisation's "reorder" path, and the handle
    by which the row is dragged. */
class QLReOrderComponent::Grip : public juce::Component
{
public:
    Grip()
    {
        path = QLCustomization::getInstance()->getPath ("reorder");
        // Drawn from the customisation; without the path the grip is invisible but still drags.
        jassert (! path.isEmpty());
        setRepaintsOnMouseActivity (true);
    }

    std::function<void (const juce::MouseEvent&)> onDrag;

    void mouseDrag (const juce::MouseEvent& event) override
    {
        if (event.mouseWasDraggedSinceMouseDown() && isEnabled() && onDrag)
            onDrag (event);
    }

    void paint (juce::Graphics& g) override
    {
        if (path.isEmpty())
            return;
        g.setColour (! isEnabled() ? reorderDisabledColour
                                   : isMouseOver (false) ? juce::Colours::white : juce::Colours::lightgrey);
        const auto area = getLocalBounds().reduced (5).toFloat();
        if (area.isEmpty())
            return;
        g.fillPath (path, path.getTransformToScaleToFit (area, true));
    }

private:
    juce::Path path;
};

QLReOrderComponent::QLReOrderComponent (juce::UndoManager* manager, bool allow)
    : grip (std::make_unique<Grip>()), undoManager (manager), allowRenameAndDelete (allow)
{
    setWantsKeyboardFocus (false);
    addAndMakeVisible (*grip);
    grip->onDrag = [this] (const juce::MouseEvent&) { startRowDrag (grip.get()); };
    setRepaintsOnMouseActivity (true);
}

QLReOrderComponent::~QLReOrderComponent() = default;

void QLReOrderComponent::setRow (const juce::ValueTree& newRow)
{
    row = newRow;
    caption.clear();
    captionBox = {};
    if (row.hasType ("divider"))
    {
        const juce::Font font (12.0f);
        caption.addLineOfText (font, dividerCaption, 0.0f, font.getAscent());
        captionBox = caption.getBoundingBox (0, -1, true);
    }
    repaint();
}

void QLReOrderComponent::startRowDrag (juce::Component* source)
{
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);
    if (container == nullptr || container->isDragAndDropActive())
        return;

    // The description is the list of dragged names, so that a drop target reorders by name
    // however many rows a drag carries.
    juce::Array<juce::var> names;
    names.add (row.getProperty ("source"));
    container->startDragging (names, source);
}

void QLReOrderComponent::performMenuItem (int itemId)
{
    auto parent = row.getParent();
    if (! parent.isValid())
        return;

    if (itemId == 1)
    {
        parent.moveChild (parent.indexOf (row), 0, nullptr);
    }
    else if (itemId == 2 && allowRenameAndDelete)
    {
        if (onRename)
            onRename (row);
    }
    else if (itemId == 3 && allowRenameAndDelete)
    {
        if (QLAlertPresenter::askOkCancel ("Delete Saved Search",
                                           "This will delete the saved search.  The database and its items will be left "
                                           "untouched, do you want to continue?"))
            parent.removeChild (row, undoManager);
    }
}

juce::PopupMenu QLReOrderComponent::buildRowMenu() const
{
    const auto name = row.getProperty ("source").toString();
    juce::PopupMenu menu;
    menu.addItem (1, "MOVE TO TOP");
    if (allowRenameAndDelete)
    {
        menu.addItem (2, "Rename " + name);
        menu.addSeparator();
        menu.addItem (3, "Delete " + name);
    }
    return menu;
}

void QLReOrderComponent::mouseDown (const juce::MouseEvent& event)
{
    if (event.mods.isPopupMenu())
    {
        juce::Component::SafePointer<QLReOrderComponent> safe (this);
        buildRowMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this), [safe] (int result)
        {
            if (safe != nullptr)
                safe->performMenuItem (result);
        });
        return;
    }

    if (onRowClicked)
        onRowClicked (row);
}

void QLReOrderComponent::resized()
{
    grip->setBounds (0, 0, getHeight(), getHeight());
}

void QLReOrderComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff323030));
    const auto enabled = isEnabled();

    if (row.hasType ("divider"))
    {
        const auto width = (float) getWidth(), y = (float) getHeight() / 2.0f;
        const auto textLeft = (width - captionBox.getWidth()) / 2.0f;

        g.setColour (enabled ? juce::Colour (0xfff1ff3e) : juce::Colour (0xff7d851c));
        g.drawLine (25.0f, y, textLeft - 15.0f, y, 2.0f);
        g.drawLine (captionBox.getWidth() + 15.0f + textLeft, y, width, y, 2.0f);
        g.setColour (enabled ? juce::Colours::white : reorderDisabledColour);
        caption.draw (g, juce::AffineTransform::translation (textLeft, ((float) getHeight() - captionBox.getHeight()) / 2.0f));
        return;
    }

    g.setColour (! enabled ? reorderDisabledColour
                           : row.hasProperty ("starred") ? juce::Colours::white : juce::Colours::lightgrey);
    g.drawSingleLineText (row.getProperty ("source").toString(), getHeight() + 5, getHeight() - 6);
}
