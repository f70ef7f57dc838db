#pragma once

#include "QLJuce.h"

class QLVSTRackContentComponent;

/**
    The "Processing Rack" window around the rack content. Made by the main content's first
    "Show Rack Window" and kept (hidden when closed) until the content goes; it shows the
    content without owning it, since the main content owns the rack content for the run.
*/
class QLVSTRackWindow : public juce::DocumentWindow
{
public:
    explicit QLVSTRackWindow (QLVSTRackContentComponent& content);
    ~QLVSTRackWindow() override;

    void closeButtonPressed() override  { setVisible (false); }

private:
    JUCE_DECLARE_NON_COPYABLE (QLVSTRackWindow)
};
