#pragma once

#include "QLJuce.h"

#include <memory>

class QLPosterViewComponent;

/** One tile of the poster grid: it shows the component the model made for its item (filling
    the tile), frames the item while it is chosen, passes a left press on an unchosen item to
    the poster view and gives the model's tooltip. Tiles are re-bound to other items as the
    grid scrolls. Owned by the QLPosterViewComponentViewport. */
class QLPosterViewHolder : public juce::Component,
                           public juce::TooltipClient
{
public:
    explicit QLPosterViewHolder (QLPosterViewComponent& owner);
    ~QLPosterViewHolder() override;

    /** Binds the tile to an item and asks the model for its component again. */
    void setItem (int index, bool selected);

    int getItemIndex() const noexcept                 { return itemIndex; }
    bool isItemSelected() const noexcept              { return selected; }
    juce::Component* getItemComponent() const noexcept { return itemComponent.get(); }

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    juce::String getTooltip() override;

private:
    std::unique_ptr<juce::Component> itemComponent;
    QLPosterViewComponent& owner;
    int itemIndex = -1;
    bool selected = false;

    JUCE_DECLARE_NON_COPYABLE (QLPosterViewHolder)
};
