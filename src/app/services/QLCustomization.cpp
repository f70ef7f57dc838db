/*
 * Keeps named icons, colour texts and a help-page table in memory behind one shared instance.
 * Callers fill it through the add and set methods and read it back by name; registering a name
 * again replaces its earlier value. The lock guards a plain pointer that does not own the
 * instance: the store goes with the last counted reference, and the next getInstance starts with
 * an empty one.
 */
#include "app/services/QLCustomization.h"

namespace
{
    juce::CriticalSection customizationLock;
    QLCustomization* customizationInstance = nullptr;
}

QLCustomization::Ptr QLCustomization::getInstance()
{
    const juce::ScopedLock sl (customizationLock);
    if (customizationInstance == nullptr)
        customizationInstance = new QLCustomization();
    return Ptr (customizationInstance);
}

QLCustomization::~QLCustomization()
{
    const juce::ScopedLock sl (customizationLock);
    if (customizationInstance == this)
        customizationInstance = nullptr;
}

juce::Image QLCustomization::getImage (const juce::String& name) const
{
    auto found = images.find (name);
    return found != images.end() ? found->second : juce::Image();
}

juce::Path QLCustomization::getPath (const juce::String& name) const
{
    auto found = paths.find (name);
    return found != paths.end() ? found->second : juce::Path();
}

juce::Colour QLCustomization::getCustomColour (const juce::String& name, juce::Colour defaultColour) const
{
    // The text's hexadecimal digits, the last eight of them counting: a six-digit text has
    // alpha 0, as the stored colour schemes expect.
    if (! customColours.hasProperty (name))
        return defaultColour;
    // For example, "ffff0000" gives opaque red, while "ff0000" is read as 0x00ff0000, the same red
    // with alpha 0.
    return juce::Colour ((juce::uint32) customColours[name].toString().getHexValue32());
}

bool QLCustomization::hasCustomColour (const juce::String& name) const
{
    return customColours.hasProperty (name);
}

juce::String QLCustomization::getHelpURL (const juce::String& topic) const
{
    // An Identifier may not be empty, so an empty topic is looked up as "-". Until setHelpPages
    // has supplied a table, each topic takes the branch below.
    auto page = helpPages.getProperty (juce::Identifier (topic.isEmpty() ? juce::String ("-") : topic), {});
    if (page.isVoid())
    {
        jassertfalse;   // a help topic with no page
        return {};
    }
    return helpBase + "/" + page.toString();
}

void QLCustomization::addImage (const juce::String& name, const juce::Image& image)   { images[name] = image; }
void QLCustomization::addPath (const juce::String& name, const juce::Path& path)      { paths[name] = path; }

void QLCustomization::setCustomColour (const juce::String& name, const juce::String& argbText)
{
    customColours.setProperty (name, argbText, nullptr);
}

void QLCustomization::setHelpPages (const juce::var& pages, const juce::String& baseAddress)
{
    helpPages = pages;
    helpBase = baseAddress;
}
