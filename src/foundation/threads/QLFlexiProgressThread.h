#pragma once

#include "QLJuce.h"

#include <boost/function.hpp>

/**
    Runs one function once behind JUCE's modal progress window. The caller starts it with
    runThread and treats false as cancelled; the body reports with setProgress and
    setStatusMessage and returns early once threadShouldExit is true.
*/
class QLFlexiProgressThread : public juce::ThreadWithProgressWindow
{
public:
    QLFlexiProgressThread (const juce::String& windowTitle, bool hasCancelButton);
    ~QLFlexiProgressThread() override;

    boost::function<void (QLFlexiProgressThread*)> body;
    /** Called on the job's thread with every progress the body reports, after the window has it:
        a watcher learns of each step as it happens rather than by polling. */
    boost::function<void (double)> progressed;

    /** Hands the progress to the window, then to progressed. */
    void setProgress (double newProgress);

    void run() override;

private:
    JUCE_DECLARE_NON_COPYABLE (QLFlexiProgressThread)
};
