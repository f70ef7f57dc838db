/*
 * Turns a press of the close button into a closeRequested emission; with no slot connected, the
 * window stays open.
 */
#include "tags/browser/QLMultiTagBrowserWindow.h"

QLMultiTagBrowserWindow::QLMultiTagBrowserWindow (const juce::String& title, juce::Colour background, int buttons)
    : juce::DocumentWindow (title, background, buttons)
{
}

QLMultiTagBrowserWindow::~QLMultiTagBrowserWindow()
{
    connection.disconnect();
}

void QLMultiTagBrowserWindow::closeButtonPressed()
{
    closeRequested();
}
