#pragma once

#include "widgets/lookandfeel/QLLookAndFeelBase.h"

/** The look of most of the main content's children (labels, toggle buttons, sliders of the
    audition strip): the program's base look in the interface text colour. Owned by the content,
    which detaches it from every child before the children go. */
class QLContentLookAndFeel : public QLLookAndFeelBase
{
public:
    explicit QLContentLookAndFeel (juce::Colour interfaceTextColour);

private:
    JUCE_DECLARE_NON_COPYABLE (QLContentLookAndFeel)
};
