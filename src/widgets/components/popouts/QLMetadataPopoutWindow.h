#pragma once

#include "QLJuce.h"

#include <functional>

/** The "Metadata" window that holds the metadata view while it is popped out of the browser
    tabs. It shows the view without owning it; its close button calls the close callback (the
    content docks the view again). Shared by the content while the view is out. */
class QLMetadataPopoutWindow : public juce::DocumentWindow
{
public:
    QLMetadataPopoutWindow (std::function<void()> onClose, juce::Component* metadataView);
    ~QLMetadataPopoutWindow() override;

    void closeButtonPressed() override;

private:
    std::function<void()> closeCallback;

    JUCE_DECLARE_NON_COPYABLE (QLMetadataPopoutWindow)
};
