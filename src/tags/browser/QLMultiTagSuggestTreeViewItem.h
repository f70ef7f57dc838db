#pragma once

#include "QLJuce.h"

#include <boost/signals2/signal.hpp>

/** One tag suggestion of the tag browser: "Bark in Animals", the " in " light grey. */
class QLMultiTagSuggestTreeViewItem : public juce::TreeViewItem
{
public:
    explicit QLMultiTagSuggestTreeViewItem (const juce::var& tag);

    bool mightContainSubItems() override  { return false; }
    int getItemWidth() const override     { return -1; }
    int getItemHeight() const override    { return 20; }
    bool canBeSelected() const override   { return true; }
    std::unique_ptr<juce::Component> createItemComponent() override  { return nullptr; }
    void paintItem (juce::Graphics&, int width, int height) override;
    /** A chosen suggestion adds its tag to the browser's selection. */
    void itemClicked (const juce::MouseEvent&) override;

    const juce::var& getTag() const noexcept  { return tag; }
    const juce::AttributedString& getText() const noexcept  { return text; }

    boost::signals2::signal<void (const juce::var&)> chosen;

private:
    juce::var tag;
    juce::AttributedString text;
};
