#include "foundation/threads/QLFlexiProgressThread.h"

QLFlexiProgressThread::QLFlexiProgressThread (const juce::String& windowTitle, bool hasCancelButton)
    : juce::ThreadWithProgressWindow (windowTitle, true, hasCancelButton, -1, juce::String())
{
}

QLFlexiProgressThread::~QLFlexiProgressThread()
{
    // A cancelled window leaves the body running; it must notice threadShouldExit and return
    // before the captured state it works on goes away.
    stopThread (-1);
    body.clear();
    progressed.clear();
}

void QLFlexiProgressThread::setProgress (double newProgress)
{
    juce::ThreadWithProgressWindow::setProgress (newProgress);
    if (progressed)
        progressed (newProgress);
}

void QLFlexiProgressThread::run()
{
    body (this);
}
