/*
 * Shows one mark and turns mouse input into edits of it. A right press runs the menu and hands the
 * answer to performMenuItem, whose callbacks make the display rebuild and so delete this very
 * item; hence the code there works on local copies and touches no member afterwards. The name is
 * laid out only in the constructor, so a rename becomes visible through the new item that the
 * rebuild creates.
 */
#include "waveform/markers/QLWaveMarkerItem.h"

#include "waveform/container/QLOverviewContainer.h"

QLWaveMarkerItem::QLWaveMarkerItem (const juce::ValueTree& mark, juce::UndoManager* undo)
    : state (mark), undoManager (undo)
{
    const juce::Font font (10.0f, juce::Font::plain);
    // The text starts at 5 to clear the 2-pixel position line, and its baseline is set so that the
    // descenders end at 12.
    label.addLineOfText (font, state.getProperty ("id").toString(), 5.0f, 12.0f - font.getDescent());
}

QLWaveMarkerItem::~QLWaveMarkerItem() = default;

float QLWaveMarkerItem::getLabelRight() const
{
    return label.getBoundingBox (0, -1, true).getRight();
}

void QLWaveMarkerItem::updateBounds (int containerWidth)
{
    const double w = (double) containerWidth;
    const double x = (double) state.getProperty ("inpoint", 0.0) * w;
    double regionWidth = 0.0;
    if (state.hasProperty ("outpoint"))
        regionWidth = juce::jmax (0.0, (double) state.getProperty ("outpoint") * w - x);
    // In a container 1000 wide, a region from 0.2 to 0.25 is 50 wide; with a label ending at 60
    // the item becomes 60 wide at x = 200. An outpoint before the inpoint counts as a region of
    // width 0.
    const double width = juce::jmax ((double) getLabelRight(), regionWidth);
    const int height = getParentComponent() != nullptr ? getParentComponent()->getHeight() : getHeight();
    setBounds ((int) x, 0, (int) width, height);
}

juce::PopupMenu QLWaveMarkerItem::buildMenu() const
{
    const auto id = state.getProperty ("id").toString();
    juce::PopupMenu menu;
    menu.addItem (1, "Rename Marker(" + id + ")");
    menu.addSeparator();
    menu.addItem (2, "Remove Marker(" + id + ")");
    return menu;
}

// An answer of 0, as from a dismissed menu, matches neither branch and changes nothing.
void QLWaveMarkerItem::performMenuItem (int item)
{
    if (item == 1)
    {
        auto* container = findParentComponentOfClass<QLOverviewContainer>();
        if (container == nullptr)
        {
            jassertfalse;
            juce::Logger::writeToLog ("A marker was renamed outside an overview container ("
                                      + juce::String (__FILE__) + ":" + juce::String (__LINE__) + ")");
            return;
        }

        const auto current = state.getProperty ("id").toString();
        const auto name = container->promptMarkerRename (current);
        if (name.isEmpty() || name == current)
            return;

        // The display rebuilds its items from onRename: this item is gone afterwards.
        auto mark = state;
        auto rename = onRename;
        // mark shares its data with the display's list, so the list changes here. The display's
        // listener reacts only to "dirty", so it takes the callback below to bring the rebuild and
        // the update.
        mark.setProperty ("id", name, nullptr);
        if (rename)
            rename (mark);
    }
    else if (item == 2)
    {
        // Copied because the callback deletes this item, and with it state and onRemove, while it
        // is still running.
        auto mark = state;
        auto remove = onRemove;
        if (remove)
            remove (mark);
    }
}

void QLWaveMarkerItem::mouseDown (const juce::MouseEvent& e)
{
    if (! e.mods.isRightButtonDown())
        return;

    // The menu runs a message loop, in which a pending update of the display may delete this item
    // before an answer comes.
    juce::Component::SafePointer<QLWaveMarkerItem> self (this);
   #if JUCE_MODAL_LOOPS_PERMITTED
    const int item = buildMenu().show();
   #else
    const int item = 0;
   #endif
    if (self != nullptr)
        self->performMenuItem (item);
}

void QLWaveMarkerItem::mouseDoubleClick (const juce::MouseEvent&)
{
    if (auto* container = findParentComponentOfClass<QLOverviewContainer>())
        container->positionClicked ((float) (double) state.getProperty ("inpoint", 0.0), -1);
}

void QLWaveMarkerItem::paint (juce::Graphics& g)
{
    // Drawn first so that the line and the name lie on top. The box fills the item, so a region
    // shorter than its name gets a box as wide as the name.
    if (state.hasProperty ("outpoint"))
    {
        g.setColour (juce::Colour (0xff555555));
        g.fillRoundedRectangle (getLocalBounds().toFloat(), 3.0f);
    }

    const auto colour = findColour (juce::TextButton::buttonColourId, true);
    g.setColour (colour.withAlpha (0.5f));
    g.fillRect (0.0f, 0.0f, 2.0f, (float) getHeight());

    g.setColour (colour);
    label.draw (g);
}
