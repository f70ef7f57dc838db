#pragma once

#include "QLJuce.h"

/** The naming-scheme help: one line per modifier that can follow a part of a file-naming
    scheme (":nv", ":ss<str>", ...), with its meaning, drawn as one wrapped text in the help
    face. Passive: no input, no preferred size. The transfer options panel owns one and shows it
    in a viewport that slides open under its naming row. */
class HelpComponent : public juce::Component
{
public:
    HelpComponent();

    /** The text as drawn: the lines, each ending with a carriage return. */
    const juce::AttributedString& getText() const noexcept  { return text; }

    static constexpr juce::uint32 textColour = 0xff868686;

    void paint (juce::Graphics&) override;

private:
    juce::AttributedString text;

    JUCE_DECLARE_NON_COPYABLE (HelpComponent)
};
