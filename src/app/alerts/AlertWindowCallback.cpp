/*
 * Holds the text from construction until the message thread delivers it to the alert presenter.
 */
#include "app/alerts/AlertWindowCallback.h"

#include "platform/alerts/QLAlertPresenter.h"

AlertWindowCallback::AlertWindowCallback (const juce::String& messageText)
    : text (messageText)
{
}

void AlertWindowCallback::messageCallback()
{
    QLAlertPresenter::showMessage ("ERROR", text, QLAlert::Icon::none);
}
