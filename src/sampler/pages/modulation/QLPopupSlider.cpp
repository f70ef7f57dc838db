/*
 * Draws the label box and turns a press into an asynchronous menu, whose result goes through
 * itemChosen to the owner's callback. The bound value is only read here, to find the group to tick
 * just before the menu opens.
 */
#include "sampler/pages/modulation/QLPopupSlider.h"

#include "sampler/pages/theme/QLSamplerFonts.h"

QLPopupSlider::QLPopupSlider (const juce::Identifier& propertyName, const juce::ValueTree& tree)
{
    // getPropertyAsValue is not const, so it is called on a copy; copies of a ValueTree share the
    // same data, and the value follows the caller's tree.
    boundValue.referTo (juce::ValueTree (tree).getPropertyAsValue (propertyName, nullptr));
}

QLPopupSlider::~QLPopupSlider() = default;

void QLPopupSlider::markCurrentGroup()
{
    const auto group = table->getMenuName (boundValue.toString());
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        auto& item = it.getItem();
        // Assigned to every item, sub-menus included, so an old tick goes in the same pass that
        // sets the new one.
        item.isTicked = item.itemID == 0 && item.subMenu != nullptr && item.text == group;
    }
}

void QLPopupSlider::itemChosen (int result)
{
    if (result <= 0)
        return;
    if (onChoose)
        onChoose (result);
    else
        jassertfalse; // the owner of a picker assigns onChoose
}

void QLPopupSlider::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown() || ! isEnabled())
        return;

    markCurrentGroup();
    // The row may be deleted while its menu is open; the callback then finds a null pointer and
    // drops the result.
    juce::Component::SafePointer<QLPopupSlider> safe (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this), [safe] (int result)
    {
        if (safe != nullptr)
            safe->itemChosen (result);
    });
}

void QLPopupSlider::paint (juce::Graphics& g)
{
    const float w = (float) juce::jmax (0, getWidth() - 2), h = (float) juce::jmax (0, getHeight() - 2);
    if (h <= 4.0f)
        return;

    const float alpha = isEnabled() ? 1.0f : 0.4f;
    const juce::Rectangle<float> box (1.0f, 1.0f, w, h);
    g.setColour (juce::Colour (0xff476066).withMultipliedAlpha (alpha));
    g.fillRoundedRectangle (box, h * 0.25f);
    g.setColour (juce::Colour (0xff989898).withMultipliedAlpha (alpha));
    g.drawRoundedRectangle (box, h * 0.25f, 2.0f);

    g.setColour (juce::Colour (0xffd3d1d1).withMultipliedAlpha (alpha));
    g.setFont (QLSamplerFonts::getInstance()->ralewayBold.withHeight ((float) getHeight() * 0.7f));
    g.drawText (labelText, box, juce::Justification::centred, true);
}
