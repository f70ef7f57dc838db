/*
 * Draws one tag as a small label and turns its right-click menu into an edit for the browser. The
 * constructor lays the text out once, and the measured bounds then give the label width, the
 * background and the text offset. mouseDown() selects the row's item and shows the menu without
 * blocking; choosing the item leads to removeTag(), which hands the edit to the nearest enclosing
 * receiver.
 */
#include "sampler/pages/presetrows/QLSamplerPresetTag.h"

#include "sampler/pages/theme/QLDefaultLookAndFeel.h"
#include "sampler/pages/presetrows/QLPresetBrowserHooks.h"
#include "sampler/pages/presetrows/QLSamplerPresetItemComponent.h"

QLSamplerPresetTag::QLSamplerPresetTag (const juce::ValueTree& preset, const juce::String& column, const juce::String& tagText)
    : presetTree (preset), columnName (column), text (tagText)
{
    glyphs.addLineOfText (juce::Font (10.0f), text, 0.0f, 0.0f);
    textBounds = glyphs.getBoundingBox (0, -1, true);
}

int QLSamplerPresetTag::getLabelWidth() const noexcept
{
    // Text 31.6 wide gives 41.
    return (int) std::floor (textBounds.getWidth() + 10.0f);
}

juce::PopupMenu QLSamplerPresetTag::createMenu() const
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&QLDefaultLookAndFeel::getInstance());
    menu.addItem (removeTagItemId, "Remove Tag");
    return menu;
}

void QLSamplerPresetTag::removeTag()
{
    jassert (presetTree["tags"].isObject());

    // The tag's own column: clearing a fixed one would delete another tag from the files.
    auto* edit = new juce::DynamicObject();
    // An Identifier must not be empty, so a tag without a column name falls back to "_".
    edit->setProperty (juce::Identifier (columnName.isNotEmpty() ? columnName : juce::String ("_")), juce::var());
    const juce::var change (edit);

    if (auto* panel = findParentComponentOfClass<QLPresetTagReceiver>())
        panel->applyTagsToSelection (change);
}

void QLSamplerPresetTag::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xff555555));
    g.fillRoundedRectangle (0.0f, 2.0f, juce::jmax (0.0f, textBounds.getWidth() + 10.0f), juce::jmax (0.0f, textBounds.getHeight() + 4.0f),
                            3.0f);

    g.setColour (juce::Colour (0xffd3d3d3));
    // The top of the bounds is negative, so subtracting it moves the baseline down: height 20,
    // text 12 high with its top at -9 gives 4 + 9 = 13.
    const auto down = std::floor (((float) getHeight() - textBounds.getHeight()) / 2.0f - textBounds.getY());
    glyphs.draw (g, juce::AffineTransform::translation (4.0f, down));
}

void QLSamplerPresetTag::mouseDown (const juce::MouseEvent& e)
{
    if (! e.mods.isRightButtonDown())
        return;

    // The edit goes to the browser's selection, so this row has to be the selected one before the
    // menu can act.
    if (auto* row = findParentComponentOfClass<QLSamplerPresetItemComponent>())
        if (auto* item = row->getTreeItem())
            item->setSelected (true, true);

    // The menu answers later, and the holder may have rebuilt its tags by then, deleting this one.
    juce::Component::SafePointer<QLSamplerPresetTag> safe (this);
    createMenu().showMenuAsync (juce::PopupMenu::Options().withMousePosition(), [safe] (int result)
    {
        if (result == removeTagItemId && safe != nullptr)
            safe->removeTag();
    });
}
