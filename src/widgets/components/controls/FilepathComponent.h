#pragma once

#include "QLJuce.h"

#include "controller/delegates/FilepathComponentListener.h"

/** The path display of the main window: it shows the selected file's location, and each folder
    of it (not the first segment, not the file name) can be clicked. A click is resolved against
    the reference path (the file's real location, which may differ from what is shown, for
    instance a library path on another drive) and the resolved folder goes to the listeners (the
    application controller). Owned by the main content, which sets both paths as the selection
    changes. */
class FilepathComponent : public juce::Component
{
public:
    FilepathComponent();

    /** Cuts the path into segments, each after the first starting with its "/" or "\". */
    void setPath (const juce::String& newPath);
    juce::String getPath() const  { return segments.joinIntoString (""); }
    const juce::StringArray& getSegments() const noexcept  { return segments; }

    void setReferencePath (const juce::String& path)  { referencePath = path; }

    /** Added once; null is ignored. The listener must outlive the component or be removed. */
    void addListener (FilepathComponentListener* listener);
    void removeListener (FilepathComponentListener* listener)  { listeners.removeFirstMatchingValue (listener); }

    /** The last segment (the file name) is not clickable while this is set (the default). */
    void setProtectLastSegment (bool shouldProtect)  { protectLastSegment = shouldProtect; }

    /** What the last paint found under the mouse: the path up to and including that segment. */
    bool isHovering() const noexcept                 { return hovering; }
    const juce::String& getHoveredPrefix() const noexcept  { return hoveredPrefix; }

    /** Resolves a hovered prefix against the reference path and tells the listeners; a prefix
        that does not occur there is only logged. What a click on the hovered segment does. */
    void resolveAndReport (const juce::String& prefix);

    void paint (juce::Graphics&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void colourChanged() override  { repaint(); }

private:
    void findHoveredSegment();

    bool hovering = false;
    juce::String hoveredPrefix;
    juce::String referencePath;
    juce::StringArray segments;
    int mouseX = -1;
    int textWidth = 0;
    bool protectLastSegment = true;
    juce::Array<FilepathComponentListener*> listeners;
    juce::Font font;

    JUCE_DECLARE_NON_COPYABLE (FilepathComponent)
};
