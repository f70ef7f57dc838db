#pragma once

#include "QLJuce.h"

#include <map>
#include <unordered_map>

/** The process-wide store of what a branded build or a site changes without new code: bitmap
    and vector icons, named custom colours and the help-page table. One instance, created on
    first use and handed out as counted references.

    So far it holds what is registered with it at run time: the graphics packs, the Lua
    configuration and helpurls.json are read by the start-up code that fills it. Every getter
    answers an unknown name with an empty result, never an error. All calls run on the message
    thread. */
class QLCustomization : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<QLCustomization>;

    static Ptr getInstance();
    ~QLCustomization() override;

    /** A copy of the bitmap icon (its pixels shared), or a null image. */
    juce::Image getImage (const juce::String& name) const;
    /** A copy of the vector icon, or an empty path. */
    juce::Path getPath (const juce::String& name) const;
    /** The custom colour parsed from its ARGB text, or the default when there is none. */
    juce::Colour getCustomColour (const juce::String& name, juce::Colour defaultColour) const;
    bool hasCustomColour (const juce::String& name) const;
    /** The address of a help page; "" (and an assertion) for a topic that is not in the table. */
    juce::String getHelpURL (const juce::String& topic) const;
    /** The library a branded build opens at start-up and shows to the user; empty when the
        configuration names none. */
    juce::String getLibraryName() const  { return libraryName; }

    void addImage (const juce::String& name, const juce::Image& image);
    void addPath (const juce::String& name, const juce::Path& path);
    void setCustomColour (const juce::String& name, const juce::String& argbText);
    /** The help-page table: an object of topic to page path, and the base address it is under. */
    void setHelpPages (const juce::var& pages, const juce::String& baseAddress);
    void setLibraryName (const juce::String& name)  { libraryName = name; }

    juce::ValueTree customColours { "CustomColours" };

private:
    QLCustomization() = default;

    std::map<juce::String, juce::Image> images;
    std::unordered_map<juce::String, juce::Path> paths;
    juce::var helpPages;
    juce::String helpBase;
    juce::String libraryName;

    JUCE_DECLARE_NON_COPYABLE (QLCustomization)
};
