#pragma once

#include "QLJuce.h"

#include <boost/signals2/signal.hpp>

/** The document window the tag browser is shown in: its close button only emits closeRequested;
    the owner decides what closing means. */
class QLMultiTagBrowserWindow : public juce::DocumentWindow
{
public:
    QLMultiTagBrowserWindow (const juce::String& title, juce::Colour background, int buttons);
    ~QLMultiTagBrowserWindow() override;

    void closeButtonPressed() override;

    boost::signals2::signal<void()> closeRequested;
    /** The owner's connection to closeRequested, dropped with the window. */
    boost::signals2::connection connection;

private:
    JUCE_DECLARE_NON_COPYABLE (QLMultiTagBrowserWindow)
};
