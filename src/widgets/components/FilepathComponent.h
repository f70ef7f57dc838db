#pragma once

#include "QLJuce.h"

#include <functional>

/** A clickable path display (the transfer path of the main window): it shows a path and reports
    a click on it to whoever set `pathClicked`. Owned by the panel that shows it. */
class FilepathComponent : public juce::Component
{
public:
    FilepathComponent() = default;

    void setPath (const juce::String& newPath);
    juce::String getPath() const  { return path; }

    std::function<void (const juce::String&)> pathClicked;

    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    juce::String path;

    JUCE_DECLARE_NON_COPYABLE (FilepathComponent)
};
