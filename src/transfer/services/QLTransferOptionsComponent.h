#pragma once

#include "QLJuce.h"

#include <functional>

/**
    The transfer options panel, which is also the "Transfers" page of the preferences window.
    At the end of each layout it calls onResized, through which the window fits its height to
    the page. So far the page's frame only: the options, the naming help and their layout come
    with the transfer settings. Made by the controller's page factory and owned by the window's
    tab holder.
*/
class QLTransferOptionsComponent : public juce::Component
{
public:
    QLTransferOptionsComponent();
    ~QLTransferOptionsComponent() override;

    std::function<void()> onResized;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    JUCE_DECLARE_NON_COPYABLE (QLTransferOptionsComponent)
};
