/*
 * Stacks one button per "entry" node of a value tree and keeps the component about as tall as its
 * visible buttons. Adding and showing items both end in updateLayout(), which places the buttons,
 * remembers each place in targetX and targetY, and reports the visible count through
 * layoutCallback.
 */
#include "widgets/services/QLListComponent.h"

void QLListComponent::addItemsFromTree (const juce::ValueTree& tree)
{
    for (const auto& child : tree)
    {
        if (! child.hasType ("entry"))
        {
            // Other nodes count as groups: their entries join the same flat list, whatever the
            // depth.
            addItemsFromTree (child);
            continue;
        }

        const auto text = child.hasProperty ("name") ? child.getProperty ("name").toString()
                                                     : juce::String ("INVALID");
        auto* button = new QLVSTRoundedTextButton (text, child.createCopy());
        button->setSize ((int) (button->textWidth + 30.0f), 18);
        addAndMakeVisible (button);
        button->setAlpha (1.0f);
        updateLayout (false);
    }
}

void QLListComponent::showAllItems()
{
    for (int i = getNumChildComponents(); --i >= 0;)
        getChildComponent (i)->setVisible (true);

    updateLayout (true);
}

void QLListComponent::updateLayout (bool animate)
{
    if (animate)
        animator.cancelAllAnimations (true);

    const int x = margin;
    int y = margin;
    int count = 0;

    for (auto* child : getChildren())
    {
        auto* button = dynamic_cast<QLVSTRoundedTextButton*> (child);
        if (button == nullptr || ! button->isVisible())
            continue;

        // Compared with the remembered target, so a button already in place is left alone unless
        // it is fully transparent.
        if (button->targetX != x || button->targetY != y || button->getAlpha() == 0.0f)
        {
            const juce::Rectangle<int> target (x, y, button->getWidth(), button->getHeight());

            if (animate)
            {
                animator.animateComponent (button, target, 1.0f, 150, false, 0.5, 0.5);
            }
            else
            {
                button->setAlpha (1.0f);
                button->setBounds (target);
            }

            button->targetX = x;
            button->targetY = y;
        }

        ++count;
        y += button->getHeight() + 5;
    }

    // Setting y + 25 leaves a difference of 5, within the tolerance of 10, so an unchanged list is
    // not resized again.
    if (std::abs (y + 20 - getHeight()) > 10)
        setSize (getWidth(), y + 25);

    if (layoutCallback)
        layoutCallback (count);

    repaint();
}
