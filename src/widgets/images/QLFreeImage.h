#pragma once

#include "QLJuce.h"

/** The program's hold on the FreeImage library: the first getInstance initialises the library
    and routes its messages into the program's log (each one also logs an assertion, since
    FreeImage only talks when a picture fails to load or save). Everything that calls FreeImage
    asks for the instance first; it may be asked from any thread (artwork threads), and it goes
    at shut-down with the other DeletedAtShutdown objects. */
class QLFreeImage : public juce::DeletedAtShutdown
{
public:
    ~QLFreeImage() override;

    JUCE_DECLARE_SINGLETON (QLFreeImage, false)

private:
    QLFreeImage();

    JUCE_DECLARE_NON_COPYABLE (QLFreeImage)
};
