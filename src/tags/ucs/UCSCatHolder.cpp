/*
 * Builds a zoomable grid of category tiles and unfolds a panel of subcategory chips beneath the
 * row of a pressed tile. setCategoryKey groups the "id" nodes by the value of one named entry and
 * sorts the groups; rebuildTiles makes a tile of each group, and resized places tiles and panels
 * and sets the holder's own height. A tile press goes to toggleSubcategories, whose animations
 * change panel heights frame by frame and call resized again; a chip press leaves through
 * onChipPressed. Whatever replaces tiles or panels calls stopAnimations first, so no frame acts on
 * an earlier state.
 */
#include "tags/ucs/UCSCatHolder.h"

#include "app/branding/QLCustomization.h"
#include "tags/locale/QLLocaleManager.h"
#include "waveform/animation/QLAnimatable.h"

#include <algorithm>
#include <cmath>

namespace
{
// The first "entry" child with this name wins. The found flag tells a missing entry from one whose
// value is empty, as both return an empty string.
juce::String ucsGridEntry (const juce::ValueTree& id, const juce::String& name, bool& found)
{
    for (const auto& entry : id)
        if (entry.hasType ("entry") && entry["name"].toString() == name)
        {
            found = true;
            return entry["value"].toString();
        }

    found = false;
    return {};
}

juce::String ucsGridEntry (const juce::ValueTree& id, const juce::String& name)
{
    bool found = false;
    return ucsGridEntry (id, name, found);
}

juce::Path ucsTileIcon (const juce::String& category)
{
    auto customisation = QLCustomization::getInstance();

    if (customisation == nullptr)
        return {};

    // The lookup name is upper-cased, so "Animals" asks for "UCS_ANIMALS". A category without a
    // drawing gets the "ucs_transparent" path instead.
    auto path = customisation->getPath ("UCS_" + category.toUpperCase());
    return path.isEmpty() ? customisation->getPath ("ucs_transparent") : path;
}

juce::TextLayout ucsCentredLabel (const juce::String& text, float height, float width)
{
    juce::AttributedString attributed;
    attributed.setJustification (juce::Justification::centred);
    attributed.append (text, juce::Font (height, juce::Font::bold), juce::Colours::white);
    juce::TextLayout layout;
    layout.createLayout (attributed, juce::jmax (1.0f, width));
    return layout;
}

float ucsTextWidth (const juce::String& text, float height)
{
    return juce::Font (height, juce::Font::bold).getStringWidthFloat (text);
}

// A chip: one subcategory of the open panel.
class UCSSubCategoryComponent : public juce::Component,
                                public juce::SettableTooltipClient
{
public:
    // An empty subcategory value shows as "ASSIGN", so the chip stays visible and can be pressed.
    // The chip sizes itself from its text: at zoom 1 the font is 14 high and the chip 22, at zoom
    // 1.5 they are 21 and 33, with 20 pixels added to the text width in both cases.
    UCSSubCategoryComponent (SubCategoryComponent& panelOwner, const juce::ValueTree& subEntry, float zoomFactor)
        : panel (panelOwner), entry (subEntry),
          text (subEntry["value"].toString().isNotEmpty() ? subEntry["value"].toString() : juce::String ("ASSIGN")),
          fontHeight ((float) juce::roundToInt (zoomFactor * 14.0f))
    {
        setTooltip (ucsGridEntry (entry.getParent(), "Explanations"));
        setSize ((int) std::ceil (ucsTextWidth (text, fontHeight)) + 20, (int) (zoomFactor * 22.0f));
    }

    juce::String getText() const  { return text; }

    void paint (juce::Graphics& g) override
    {
        const bool over = isMouseOver();
        g.setColour (over ? juce::Colour (0xffd92929) : juce::Colour (0xff555555));
        g.fillRoundedRectangle (getLocalBounds().toFloat(), 5.0f);
        g.setColour (over ? juce::Colours::black : juce::Colours::white);
        g.setFont (juce::Font (fontHeight, juce::Font::bold));
        g.drawText (text, getLocalBounds(), juce::Justification::centred, false);
    }

    void mouseEnter (const juce::MouseEvent&) override  { repaint(); }
    void mouseExit (const juce::MouseEvent&) override   { repaint(); }

    void mouseDown (const juce::MouseEvent& event) override
    {
        // Hands over the whole "id" node, the parent of the displayed entry, with the position
        // converted to the holder's coordinates, since the event's own are relative to the chip.
        if (panel.owner.onChipPressed)
            panel.owner.onChipPressed (entry.getParent(), event.getEventRelativeTo (&panel.owner).getPosition());
    }

private:
    SubCategoryComponent& panel;
    juce::ValueTree entry;
    juce::String text;
    float fontHeight;
};
}

//==============================================================================
UCSCatHolder::UCSCatHolder (const juce::ValueTree& catids, const juce::String& key)
{
    // The language codes are read from the first "id" node alone, which stands for the rest: an
    // entry named "Category_de" gives "de", while plain "Category" gives none.
    if (catids.getNumChildren() > 0)
        for (const auto& entry : catids.getChild (0))
        {
            const auto name = entry["name"].toString();

            if (entry.hasType ("entry") && name.startsWith ("Category_"))
                codes.add (name.fromFirstOccurrenceOf ("_", false, false));
        }

    // Codes without a display name are left out of the map. If two codes share a name, the later
    // one replaces the earlier.
    for (auto& code : codes)
        if (const auto language = QLLocaleManager::getDisplayLanguage (code); language.isNotEmpty())
            languages[language] = code;

    // Must be set before setCategoryKey, which builds and lays out the tiles with it.
    zoom = 1.0f;
    setCategoryKey (catids, key);
}

UCSCatHolder::~UCSCatHolder()
{
    stopAnimations();
}

juce::String UCSCatHolder::languageCodeOfKey() const
{
    // Cuts at the first underscore, so "Category_de" gives "de" and "Category_zh_TW" gives
    // "zh_TW"; a key without an underscore gives an empty code.
    return categoryKey.containsChar ('_') ? categoryKey.fromFirstOccurrenceOf ("_", false, false) : juce::String();
}

void UCSCatHolder::stopAnimations()
{
    // Raising the generation turns callbacks of earlier animations into no-ops. Clearing the flag
    // makes resized use the panels' full heights again.
    ++animationGeneration;
    animating = false;
    juggler->removeAll();
}

void UCSCatHolder::animate (std::function<void (float)> step, std::function<void()> done)
{
    // The juggler's removeAll (another panel's, or ours) drops the animation without its
    // completion; the generation tells a finished animation from one of an earlier state.
    const int generation = ++animationGeneration;
    // Shared between the setter, the getter and the frame callback, so the value outlives this
    // call for as long as one of them does.
    auto progress = std::make_shared<float> (0.0f);
    auto* animation = new QLAnimatable<float> (nullptr, 0.2, QLEasing::cubicIn);
    animation->addProperty ([progress] (float v) { *progress = v; }, [progress] { return *progress; }, 1.0f);

    juce::WeakReference<UCSCatHolder> weak (this);
    animation->onFrame = [weak, generation, progress, step]
    {
        if (weak != nullptr && weak->animationGeneration == generation)
            step (*progress);
    };
    animation->onComplete = [weak, generation, done]
    {
        if (weak != nullptr && weak->animationGeneration == generation)
        {
            // Cleared before done runs, because done calls resized, which must then read full
            // heights and not the last animated ones.
            weak->animating = false;
            done();
        }
    };

    animating = true;
    juggler->add (animation);
    juggler->restart();
}

void UCSCatHolder::setCategoryKey (const juce::ValueTree& idNodes, const juce::String& key)
{
    stopAnimations();

    // Resetting the pointers might not destroy the panels, since animation callbacks can hold them
    // too, so they are taken off the holder explicitly.
    for (auto* panel : { openPanel.get(), previousPanel.get() })
        if (panel != nullptr)
            removeChildComponent (panel);

    openPanel.reset();
    previousPanel.reset();
    selectedTile = previousTile = nullptr;

    categoryTree = juce::ValueTree ("ucstree");
    categoryKey = key;

    for (const auto& id : idNodes)
    {
        bool found = false;
        const auto name = ucsGridEntry (id, key, found);
        jassert (found);   // an "id" node without the key's entry counts as an empty name

        // One group per distinct name: the first node with a name creates the group, and later
        // ones join it. The group's "iconcat" comes from that first node's "Category" entry,
        // whatever the key, so the icon does not change with the display language.
        auto category = categoryTree.getChildWithProperty ("name", name);

        if (! category.isValid())
        {
            category = juce::ValueTree ("entry");
            category.setProperty ("name", name, nullptr);
            category.setProperty ("iconcat", ucsGridEntry (id, "Category"), nullptr);
            categoryTree.appendChild (category, nullptr);
        }

        // A ValueTree node has a single parent, so a copy is added and the caller's tree keeps its
        // own nodes.
        category.appendChild (id.createCopy(), nullptr);
    }

    const auto code = languageCodeOfKey();
    // The vector holds handles that keep the nodes alive while the tree is emptied and refilled in
    // order. The comparison follows the key's language, and equal names keep their incoming order.
    std::vector<juce::ValueTree> sorted (categoryTree.begin(), categoryTree.end());
    auto* locales = QLLocaleManager::getInstance();
    std::stable_sort (sorted.begin(), sorted.end(), [&] (const juce::ValueTree& a, const juce::ValueTree& b)
    {
        return locales->compare (a["name"].toString(), b["name"].toString(), code) < 0;
    });

    categoryTree.removeAllChildren (nullptr);
    for (auto& category : sorted)
        categoryTree.appendChild (category, nullptr);

    rebuildTiles();
}

void UCSCatHolder::setZoom (float factor)
{
    zoom = factor;
    rebuildTiles();
}

void UCSCatHolder::rebuildTiles()
{
    stopAnimations();

    for (auto* panel : { openPanel.get(), previousPanel.get() })
        if (panel != nullptr)
            removeChildComponent (panel);

    openPanel.reset();
    previousPanel.reset();
    // These point at tiles about to be cleared, so they are set to null first. A zoom change
    // therefore also closes an open panel.
    selectedTile = previousTile = nullptr;
    tiles.clear();

    for (const auto& category : categoryTree)
        addAndMakeVisible (tiles.add (new UCSCategoryComponent (*this, category)));

    resized();
}

void UCSCatHolder::toggleSubcategories (UCSCategoryComponent* tile, bool forced)
{
    // Without force a call for the tile already open does nothing; with force, as a tile press
    // sends it, the same call closes the panel.
    if (tile == selectedTile && ! forced)
        return;

    stopAnimations();
    previousTile = selectedTile;

    // A panel still shrinking from an earlier toggle is dropped at once, so at most two panels
    // exist: the one opening and the one closing.
    if (previousPanel != nullptr)
        removeChildComponent (previousPanel.get());

    previousPanel = openPanel;
    openPanel.reset();

    if (tile == previousTile)
    {
        // Closing: the panel shrinks away, then goes.
        selectedTile = nullptr;
        auto closing = previousPanel;
        // Starts from the present height, not the full one, so closing a panel that is still
        // opening does not make it jump.
        const int from = closing != nullptr ? closing->getHeight() : 0;
        animate ([this, closing, from] (float p)
        {
            if (closing != nullptr)
                closing->setSize (closing->getWidth(), juce::roundToInt ((float) from - (float) from * p));
            resized();
        },
        [this]
        {
            if (previousPanel != nullptr)
                removeChildComponent (previousPanel.get());
            previousPanel.reset();
            selectedTile = previousTile = nullptr;
            resized();
        });
        return;
    }

    selectedTile = tile;
    auto category = tile->getEntry();
    // The subcategory entry mirrors the category key: "Category_de" leads to "SubCategory_de".
    const auto subKey = "Sub" + categoryKey;
    const auto code = languageCodeOfKey();
    std::vector<juce::ValueTree> ids (category.begin(), category.end());
    auto* locales = QLLocaleManager::getInstance();
    std::stable_sort (ids.begin(), ids.end(), [&] (const juce::ValueTree& a, const juce::ValueTree& b)
    {
        return locales->compare (ucsGridEntry (a, subKey), ucsGridEntry (b, subKey), code) < 0;
    });
    // category is a handle to the node inside categoryTree, so the sorted order stays there as
    // well. The panel builds its chips in this order, which is why sorting comes first.
    category.removeAllChildren (nullptr);
    for (auto& id : ids)
        category.appendChild (id, nullptr);

    openPanel = std::make_shared<SubCategoryComponent> (*this, category, subKey, zoom);
    addAndMakeVisible (*openPanel);
    // The height of 100 is provisional; what matters is the width, the same one resized gives the
    // panel, because it decides how the chips wrap and so the full height read below.
    openPanel->setSize (getWidth() - 10, 100);
    openPanel->resized();

    auto opening = openPanel;
    const int full = opening->getFullHeight();

    // Tiles with equal tops are in the same row, so both panels would occupy the same place. Going
    // from height 120 to a full height of 56, the panel is 88 high at half progress, and the rows
    // below move only by the difference.
    if (previousTile != nullptr && previousTile->getY() == tile->getY())
    {
        // Same row: the new panel takes over the old one's height and grows or shrinks from there.
        const int from = previousPanel != nullptr ? previousPanel->getHeight() : 0;
        if (previousPanel != nullptr)
            removeChildComponent (previousPanel.get());
        previousPanel.reset();
        opening->setSize (opening->getWidth(), from);
        animate ([this, opening, from, full] (float p)
        {
            opening->setSize (opening->getWidth(), juce::roundToInt ((float) from + (float) (full - from) * p));
            resized();
        },
        [this] { resized(); });
        // animate has already set the animating flag, so this layout takes the starting height and
        // not the full one.
        resized();
        return;
    }

    // In different rows both panels show at once: the new one grows from nothing while the old one
    // shrinks under its own tile, which is why previousTile is kept until the animation ends.
    opening->setSize (getWidth() - 10, 0);
    auto closing = previousPanel;
    const int closingFull = closing != nullptr ? closing->getFullHeight() : 0;
    animate ([this, opening, closing, full, closingFull] (float p)
    {
        opening->setSize (opening->getWidth(), juce::roundToInt ((float) full * p));
        if (closing != nullptr)
            closing->setSize (closing->getWidth(), juce::roundToInt ((float) closingFull * (1.0f - p)));
        resized();
    },
    [this]
    {
        if (previousPanel != nullptr)
            removeChildComponent (previousPanel.get());
        previousPanel.reset();
        previousTile = nullptr;
        resized();
    });
    resized();
}

void UCSCatHolder::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void UCSCatHolder::resized()
{
    const int width = getWidth();

    // A holder without a real size yet, as during construction, is not laid out; the first proper
    // resize does it.
    if (width <= 10 || getHeight() <= 10)
        return;

    // Spreads the leftover width over the columns. At zoom 1 and width 1000, d is 180 and c is 5;
    // the 100 pixels left over add 20 to each column, so D is 200 and g is 5. Tiles are then 196
    // wide, starting at 2, 202, 402 and so on.
    const int d = juce::jmax (1, (int) (zoom * 180.0f));
    const int c = juce::jmax (1, width / d);
    const int D = juce::jmax (1, d + (width % (d * c)) / c);
    const int g = juce::jmax (1, width / D);
    const int t = (int) (zoom * 35.0f);
    const int o = (int) (zoom * 4.0f);

    auto panelHeight = [this] (SubCategoryComponent* panel)
    {
        // During an animation the height set by the current frame counts; otherwise the panel gets
        // the height its chips need.
        return animating ? panel->getHeight() : panel->getFullHeight();
    };

    int rowTop = 0;
    int openPanelTop = -1;
    int rowStart = 0;

    auto placePanelsAfterRow = [&] (int firstTile, int endTile, int& nextTop)
    {
        auto inRow = [&] (UCSCategoryComponent* tile)
        {
            // indexOf gives -1 for a tile that is not in the list, which the range test then
            // rejects.
            const int index = tiles.indexOf (tile);
            return tile != nullptr && index >= firstTile && index < endTile;
        };

        if (previousPanel != nullptr && inRow (previousTile))
        {
            const int h = panelHeight (previousPanel.get());
            previousPanel->setBounds (5, nextTop, width - 10, h);
            nextTop += h;
        }

        if (openPanel != nullptr && inRow (selectedTile))
        {
            const int h = panelHeight (openPanel.get());
            openPanel->setBounds (5, nextTop, width - 10, h);
            openPanelTop = nextTop;
            nextTop += h;
        }
    };

    for (int k = 0; k < tiles.size(); ++k)
    {
        const int column = (k - rowStart);
        tiles[k]->setBounds (o / 2 + D * column, o / 2 + rowTop, D - o, t);

        if (column == g - 1)
        {
            // The next row starts below this one and whatever panels belong to it, so an opening
            // panel pushes all later rows down.
            int nextTop = rowTop + t + 4;
            placePanelsAfterRow (rowStart, k + 1, nextTop);
            rowTop = nextTop;
            rowStart = k + 1;
        }
    }

    int height = rowTop + t + 4;

    // Handles a last row with fewer than g tiles, which the loop above never closes; without this
    // its panel would get no place.
    if (rowStart < tiles.size())
    {
        int nextTop = rowTop + t + 4;
        placePanelsAfterRow (rowStart, tiles.size(), nextTop);
        height = nextTop;
    }

    laidOutHeight = height;

    // setSize calls resized again from inside itself. The nested run computes the same height,
    // finds it already set and stops there, so the layout must not depend on the present height.
    if (getHeight() != height)
        setSize (width, height);

    // Scrolls only when the panel's top edge lies outside the visible part, and then puts that
    // edge at the top of the view; the horizontal position stays.
    if (openPanelTop >= 0)
        if (auto* viewport = findParentComponentOfClass<juce::Viewport>())
        {
            const auto visible = viewport->getViewArea();
            if (openPanelTop < visible.getY() || openPanelTop > visible.getBottom())
                viewport->setViewPosition (visible.getX(), openPanelTop);
        }

    for (auto* tile : tiles)
        tile->setSelected (tile == selectedTile);
}

//==============================================================================
UCSCategoryComponent::UCSCategoryComponent (UCSCatHolder& holder, const juce::ValueTree& categoryEntry)
    : owner (holder), entry (categoryEntry)
{
    jassert (entry.hasProperty ("iconcat"));
    icon = ucsTileIcon (entry["iconcat"].toString());
}

void UCSCategoryComponent::setSelected (bool isSelected)
{
    if (selected != isSelected)
    {
        selected = isSelected;
        repaint();
    }
}

void UCSCategoryComponent::resized()
{
    const int height = getHeight();

    // The transform changes the stored path itself, so it runs only for a new height. At height 35
    // the icon is fitted into a 29 by 29 box at (3, 3); at 6 or less no box would remain.
    if (height != iconPlacedForHeight && height > 6)
    {
        icon.applyTransform (icon.getTransformToScaleToFit (3.0f, 3.0f, (float) height - 6.0f, (float) height - 6.0f, true));
        iconPlacedForHeight = height;
    }

    const float available = (float) (getWidth() - height - 6);

    // Starts at half the tile height and steps down until the name fits beside the icon. A tile
    // 196 wide and 35 high starts at 18 with 155 pixels available. The lower limit of 5 ends the
    // loop for names that never fit.
    for (int fontHeight = juce::roundToInt ((float) height * 0.5f); ; --fontHeight)
    {
        labelHeight = (float) fontHeight;
        if (ucsTextWidth (getName(), labelHeight) <= available || fontHeight <= 5)
            break;
    }

    label = ucsCentredLabel (getName(), labelHeight, (float) juce::jmax (1, getWidth() - height));
}

void UCSCategoryComponent::paint (juce::Graphics& g)
{
    const bool over = isMouseOver();
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (selected ? juce::Colour (0xffc81919) : (over ? juce::Colour (0xff7d2f2f) : juce::Colour (0xff555555)));
    g.fillRoundedRectangle (bounds, 5.0f);

    auto layout = ucsCentredLabel (getName(), labelHeight, (float) juce::jmax (1, getWidth() - getHeight()));
    // An unselected tile under the mouse gets black text, so the layout is made again in that
    // colour.
    if (over && ! selected)
    {
        juce::AttributedString black;
        black.setJustification (juce::Justification::centred);
        black.append (getName(), juce::Font (labelHeight, juce::Font::bold), juce::Colours::black);
        layout.createLayout (black, (float) juce::jmax (1, getWidth() - getHeight()));
    }
    const float textTop = (bounds.getHeight() - layout.getHeight()) * 0.5f;
    layout.draw (g, { (float) getHeight(), textTop, bounds.getWidth() - (float) getHeight(), layout.getHeight() });

    juce::Path block;
    // Only the left corners are rounded, to follow the tile's outline; the right edge is straight
    // and reaches 3 pixels past the square that holds the icon.
    block.addRoundedRectangle (0.0f, 0.0f, (float) getHeight() + 3.0f, bounds.getHeight(), 5.0f, 5.0f, true, false, true, false);
    g.setColour (juce::Colour (0xff808080));
    g.fillPath (block);
    g.setColour (juce::Colours::white);
    g.fillPath (icon);
}

void UCSCategoryComponent::mouseDown (const juce::MouseEvent&)
{
    owner.toggleSubcategories (this, true);
}

//==============================================================================
SubCategoryComponent::SubCategoryComponent (UCSCatHolder& holder, const juce::ValueTree& categoryEntry,
                                            const juce::String& subcategoryKey, float zoomFactor)
    : owner (holder), category (categoryEntry), zoom (zoomFactor)
{
    // Each "id" node gives at most one chip, from its first matching entry. A node without that
    // entry gives none, so a chip's index need not equal its node's.
    for (const auto& id : category)
        for (const auto& entry : id)
            if (entry.hasType ("entry") && entry["name"].toString() == subcategoryKey)
            {
                addAndMakeVisible (chips.add (new UCSSubCategoryComponent (*this, entry, zoom)));
                break;
            }
}

juce::Component* SubCategoryComponent::getChip (int index) const
{
    return chips[index];
}

juce::String SubCategoryComponent::getChipText (int index) const
{
    // An index out of range gives a null pointer, which the cast passes on, and the result is an
    // empty string.
    if (auto* chip = dynamic_cast<UCSSubCategoryComponent*> (chips[index]))
        return chip->getText();
    return {};
}

void SubCategoryComponent::resized()
{
    const int gap = (int) (zoom * 3.0f);
    int x = gap, y = gap;

    for (auto* chip : chips)
    {
        // Wraps to the next line when the chip would run into the right margin. Chips share one
        // height, so the current chip's height serves as the line height.
        if (x + chip->getWidth() > getWidth() - gap)
        {
            x = gap;
            y += chip->getHeight() + gap;
        }

        chip->setTopLeftPosition (x, y);
        x += chip->getWidth() + gap;
    }

    // Depends on width and zoom but not on the present height, so a panel animated from height 0
    // still knows its target. At zoom 1 the gap is 3: one line gives 22 + 3 + 6 = 31, and two
    // lines give 22 + 28 + 6 = 56.
    fullHeight = (int) (zoom * 22.0f + (float) y + 2.0f * (float) gap);
}

void SubCategoryComponent::paint (juce::Graphics& g)
{
    g.setColour (getLookAndFeel().findColour (juce::BubbleComponent::backgroundColourId));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 2.0f);
}
