#pragma once

#include "QLJuce.h"

#include <functional>

/**
    The "HTTP" (audition over HTTP and S3) page of the preferences window. At the end of each
    layout it calls onResized, through which the window fits its height to the page. So far the
    page's frame only: the bucket, key and region controls come with the HTTP audition. Made by
    the controller's page factory and owned by the window's tab holder.
*/
class QLHTTPAuditionPrefs : public juce::Component
{
public:
    QLHTTPAuditionPrefs();
    ~QLHTTPAuditionPrefs() override;

    std::function<void()> onResized;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    JUCE_DECLARE_NON_COPYABLE (QLHTTPAuditionPrefs)
};
