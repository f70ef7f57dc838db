#pragma once

#include "QLJuce.h"

#include <memory>

class QLInterfaceButton;

/** Shows a strip of components that may be wider than the space it has (a row of pickers or
    layer controls) and pages through it sideways: the arrows appear only on the side where
    more of the strip lies, and each click (repeating while held) scrolls so that the next or
    previous child of the strip starts at the left edge. The strip belongs to the caller; the
    pager only places it and never deletes it. */
class QLComponentPager : public juce::Component,
                         private juce::ComponentListener
{
public:
    QLComponentPager();
    ~QLComponentPager() override;

    /** Replaces the strip (the old one is removed and forgotten, not deleted) and shows the new
        one at its start; null leaves the pager empty, with an assertion. */
    void setComponent (juce::Component* content);
    juce::Component* getComponent() const noexcept  { return content.getComponent(); }

    void pageForward();
    void pageBack();
    /** Places the strip so that the point (offsetX, offsetY) of it is at the holder's top left,
        kept inside the strip's bounds; (0, 0) shows its start. */
    void scrollTo (int offsetX, int offsetY);

    juce::Component& getHolder() noexcept            { return holder; }
    QLInterfaceButton& getLeftButton() noexcept      { return *leftButton; }
    QLInterfaceButton& getRightButton() noexcept     { return *rightButton; }

    void resized() override;

    static constexpr int buttonSize = 23;
    static constexpr int firstRepeatMs = 400, repeatMs = 100;

private:
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void layOut();
    /** The left edges of the strip's children in the pager's coordinates, sorted, each once. */
    std::vector<int> childEdges() const;

    juce::Component::SafePointer<juce::Component> content;
    juce::Component holder;
    std::unique_ptr<QLInterfaceButton> leftButton, rightButton;

    JUCE_DECLARE_NON_COPYABLE (QLComponentPager)
};
