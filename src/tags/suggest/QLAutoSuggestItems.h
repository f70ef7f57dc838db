#pragma once

#include "QLJuce.h"

#include <boost/signals2.hpp>

/**
    The rows of a suggestion list. A suggestion record is an object with "id" (the text shown),
    "type" ("facet" or "playlist"), and "field" (facets) or "recid" (playlists). Choosing a row
    fires its chosen signal with a new object: "facet" = the record's field (facets) or
    "playlist" = the whole record (playlists), and "value" = the record's id.
*/

/** A section header: bold white text on blue, never selectable. */
class QLAutoSuggestTreeViewItemHeader : public juce::TreeViewItem
{
public:
    explicit QLAutoSuggestTreeViewItemHeader (const juce::String& text) : text (text) {}

    bool mightContainSubItems() override  { return getNumSubItems() > 0; }
    int getItemWidth() const override     { return -1; }
    bool canBeSelected() const override   { return false; }
    std::unique_ptr<juce::Component> createItemComponent() override  { return nullptr; }
    void paintItem (juce::Graphics&, int width, int height) override;

    juce::String getText() const  { return text; }

    static constexpr juce::uint32 headerColour = 0xff2962ff;

private:
    juce::String text;
};

/** One suggestion; its row component is an AutoSuggestItem. */
class QLAutoSuggestTreeViewItem : public juce::TreeViewItem
{
public:
    explicit QLAutoSuggestTreeViewItem (const juce::var& record) : record (record) {}

    boost::signals2::signal<void (const juce::var&)> chosen;

    bool mightContainSubItems() override  { return false; }
    int getItemWidth() const override     { return -1; }
    bool canBeSelected() const override   { return true; }
    std::unique_ptr<juce::Component> createItemComponent() override;
    void itemSelectionChanged (bool isNowSelected) override;

    const juce::var& getRecord() const noexcept  { return record; }

    /** The message a choice of this record fires. */
    static juce::var chosenMessageFor (const juce::var& record);

private:
    juce::var record;
};

/** Draws a suggestion row (hover in light blue) and selects its item when pressed. */
class AutoSuggestItem : public juce::Component
{
public:
    AutoSuggestItem (juce::TreeViewItem& owner, const juce::var& record);

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    bool isHovered() const noexcept  { return hovered; }

    static constexpr juce::uint32 hoverColour = 0xff64b5f6;

private:
    bool hovered = false;
    juce::TreeViewItem& owner;
    juce::var record;
};
