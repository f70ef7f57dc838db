#pragma once

#include "QLJuce.h"

class SuggestCallout;
class QLAutoSuggestTreeViewItemHeader;

/**
    The tag browser's suggestion list: a 350 x 200 callout inside the panel holding a tree of
    suggested tags. Any mouse press in the window hides it.
*/
class MultiTagSuggest : public juce::MouseListener
{
public:
    explicit MultiTagSuggest (juce::Component* panel);
    ~MultiTagSuggest() override;

    void show (const juce::var& suggestions);
    void hide();

    void mouseDown (const juce::MouseEvent&) override;

    SuggestCallout* getCallout() const noexcept  { return callout.get(); }
    juce::TreeView* getTree() const noexcept  { return tree.get(); }
    QLAutoSuggestTreeViewItemHeader* getRoot() const noexcept  { return root.get(); }

private:
    void listen (bool shouldListen);
    void dropRoot();

    juce::Component::SafePointer<juce::Component> panel;
    std::unique_ptr<SuggestCallout> callout;
    std::unique_ptr<juce::TreeView> tree;
    std::unique_ptr<QLAutoSuggestTreeViewItemHeader> root;
    juce::Component::SafePointer<juce::Component> listenedTo;

    JUCE_DECLARE_NON_COPYABLE (MultiTagSuggest)
};
