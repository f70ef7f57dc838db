/*
 * Draws one tag as a rounded pill and, on a right click, offers to remove it. Removal rewrites the
 * entry's comma-separated "tags" property through the given undo manager, and code listening to
 * that entry learns of it from there.
 */
#include "rack/assignment/QLPlugInTag.h"

#include "rack/assignment/QLPlugInAssignment.h"

QLPlugInTag::QLPlugInTag (const juce::ValueTree& e, const juce::String& t, juce::UndoManager* undo)
    : entry (e), tag (t), undoManager (undo)
{
    glyphs.addLineOfText (juce::Font (11.0f), tag, 0.0f, 0.0f);
    textWidth = (int) std::ceil (glyphs.getBoundingBox (0, -1, true).getWidth());
}

void QLPlugInTag::removeTag()
{
    auto tags = juce::StringArray::fromTokens (entry.getProperty ("tags").toString(), ",", "");
    tags.removeString (tag, false);
    // Removing the last tag leaves an empty "tags" property, not a missing one.
    entry.setProperty ("tags", tags.joinIntoString (","), undoManager);
}

void QLPlugInTag::mouseDown (const juce::MouseEvent& event)
{
    if (! event.mods.isRightButtonDown())
        return;

    juce::PopupMenu menu;
    menu.addItem (1, TRANS ("Remove Tag") + ":" + tag);
    // The menu is asynchronous by default, so the pill may be gone when the choice comes.
    juce::Component::SafePointer<QLPlugInTag> self (this);
    QLPlugInAssignment::showMenu (menu, [self] (int chosen)
    {
        if (chosen == 1 && self != nullptr)
            self->removeTag();
    }, false);
}

void QLPlugInTag::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::black);
    g.fillRoundedRectangle (getLocalBounds().toFloat().reduced (1.0f), 3.0f);
    g.setColour (juce::Colours::lightgrey);
    const auto box = glyphs.getBoundingBox (0, -1, true);
    glyphs.draw (g, juce::AffineTransform::translation (4.0f - box.getX(), ((float) getHeight() - box.getHeight()) * 0.5f - box.getY()));
}
