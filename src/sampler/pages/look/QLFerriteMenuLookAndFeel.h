#pragma once

#include "sampler/pages/theme/QLDefaultLookAndFeel.h"

/** The main page's menu bar and menus: the default sampler look with the default sans-serif
    popup font at 11 points. A counted singleton made under a lock on first use; holders keep
    references (the main page keeps one). Message thread only. */
class QLFerriteMenuLookAndFeel : public QLDefaultLookAndFeel, public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<QLFerriteMenuLookAndFeel>;

    /** The instance; null (an assertion) when asked from inside its own construction. */
    static Ptr getInstance();
    ~QLFerriteMenuLookAndFeel() override;

    juce::Font getPopupMenuFont() override;

private:
    QLFerriteMenuLookAndFeel();
};
