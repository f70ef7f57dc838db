#pragma once

#include "waveform/animation/QLAnimatable.h"

#include "QLJuce.h"

#include <functional>
#include <map>
#include <memory>

class UCSCategoryComponent;
class SubCategoryComponent;

/**
    The UCS chooser's grid: one tile per category of a CatID tree ("id" nodes), named under the
    category key ("Category" or Category_<code>) and sorted in that language's collation. A tile
    opens a panel of subcategory chips below its row; choosing a chip reports its "id" node.
    Panels open and close with a 0.2 s animation; the grid lays itself out after each step.
    Message thread only.
*/
class UCSCatHolder : public juce::Component
{
public:
    UCSCatHolder (const juce::ValueTree& catids, const juce::String& categoryKey);
    ~UCSCatHolder() override;

    /** A chip was pressed: its "id" node and the press point in the grid. */
    std::function<void (const juce::ValueTree& idNode, juce::Point<int> where)> onChipPressed;

    /** English name → language code of every Category_<code> of the first "id" node. */
    const std::map<juce::String, juce::String>& getLanguages() const noexcept  { return languages; }

    void setCategoryKey (const juce::ValueTree& idNodes, const juce::String& categoryKey);
    juce::String getCategoryKey() const  { return categoryKey; }
    void setZoom (float factor);
    float getZoom() const noexcept  { return zoom; }

    /** Opens the tile's panel, swaps to it, or (the same tile again, forced) closes it. */
    void toggleSubcategories (UCSCategoryComponent* tile, bool forced);

    int getNumTiles() const noexcept                      { return tiles.size(); }
    UCSCategoryComponent* getTile (int index) const       { return tiles[index]; }
    UCSCategoryComponent* getSelectedTile() const noexcept { return selectedTile; }
    SubCategoryComponent* getOpenPanel() const noexcept    { return openPanel.get(); }
    SubCategoryComponent* getPreviousPanel() const noexcept { return previousPanel.get(); }
    const juce::ValueTree& getCategoryTree() const noexcept { return categoryTree; }
    bool isAnimating() const noexcept                     { return animating; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void rebuildTiles();
    void stopAnimations();
    void animate (std::function<void (float)> step, std::function<void()> done);
    juce::String languageCodeOfKey() const;

    // Held for the grid's life: the shared animator lives while anybody holds it.
    QLAnimatableJuggler<float>::Ptr juggler = QLAnimatableJuggler<float>::getInstance();
    juce::StringArray codes;
    std::map<juce::String, juce::String> languages;
    juce::String categoryKey;
    juce::OwnedArray<UCSCategoryComponent> tiles;
    juce::ValueTree categoryTree { "ucstree" };
    std::shared_ptr<SubCategoryComponent> openPanel, previousPanel;
    UCSCategoryComponent* selectedTile = nullptr;
    UCSCategoryComponent* previousTile = nullptr;
    float zoom = 1.0f;
    int laidOutHeight = 0;
    bool animating = false;
    int animationGeneration = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (UCSCatHolder)
    JUCE_DECLARE_NON_COPYABLE (UCSCatHolder)
};

/** A tile: icon and the category's name under the current key. */
class UCSCategoryComponent : public juce::Component
{
public:
    UCSCategoryComponent (UCSCatHolder& owner, const juce::ValueTree& entry);

    const juce::ValueTree& getEntry() const noexcept  { return entry; }
    juce::String getName() const                      { return entry["name"].toString(); }
    void setSelected (bool isSelected);
    bool isSelectedTile() const noexcept              { return selected; }
    float getLabelFontHeight() const noexcept         { return labelHeight; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override  { repaint(); }
    void mouseExit (const juce::MouseEvent&) override   { repaint(); }

private:
    UCSCatHolder& owner;
    juce::ValueTree entry;
    juce::Path icon;
    juce::TextLayout label;
    float labelHeight = 0.0f;
    bool selected = false;
    int iconPlacedForHeight = -1;
};

/** The chips of one category's subcategories. */
class SubCategoryComponent : public juce::Component
{
public:
    SubCategoryComponent (UCSCatHolder& owner, const juce::ValueTree& categoryEntry, const juce::String& subcategoryKey, float zoom);

    int getFullHeight() const noexcept  { return fullHeight; }
    int getNumChips() const noexcept    { return chips.size(); }
    juce::Component* getChip (int index) const;
    juce::String getChipText (int index) const;

    void paint (juce::Graphics&) override;
    void resized() override;

    UCSCatHolder& owner;

private:
    juce::ValueTree category;
    juce::OwnedArray<juce::Component> chips;
    float zoom;
    int fullHeight = 0;
};
