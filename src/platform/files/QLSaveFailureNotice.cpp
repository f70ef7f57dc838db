/*
 * Logs each failed save and raises an alert only if none was shown since the last success.
 */
#include "platform/files/QLSaveFailureNotice.h"

#include "platform/alerts/QLAlertPresenter.h"

#include <utility>

QLSaveFailureNotice::QLSaveFailureNotice (juce::String whatIsSaved)  : what (std::move (whatIsSaved))
{
}

bool QLSaveFailureNotice::note (const juce::Result& saved)
{
    if (saved.wasOk())
    {
        shown = false;
        return true;
    }

    juce::Logger::writeToLog (what + " could not be saved: " + saved.getErrorMessage());
    // The exchange sets the flag and tests it in one step, so two threads failing together show
    // one alert.
    if (! shown.exchange (true))
        QLAlertPresenter::showMessage ("Write Error", what + " could not be saved (" + saved.getErrorMessage()
                                                          + "). The program tries again at the next change.");
    return false;
}
