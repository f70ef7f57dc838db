#pragma once

#include "QLJuce.h"

#include <functional>
#include <map>
#include <unordered_map>

/** The process-wide store of what a branded build or a site changes without new code: bitmap
    and vector icons, named custom colours, the user-interface typeface, the library name and
    the addresses of the help pages, the manual and the about box.

    It is filled once, when it is made, from the graphics packs (Default.zip, PathGraphics.zip
    in Resources or the support folder, ucsicons.zip in the support folder), the `qlcustom`
    table that Resources/quillon.lua defines in the main Lua state, Resources/helpurls.json and
    the copy of the colours stored in the preferences file. Colour changes made afterwards are
    stored back 100 ms after the last one.

    The configuration is read only once start-up has configured the main Lua state (its
    `qlsystem` table): before that, in tools and in the tests of single views, the store starts
    empty and is filled through the add and set calls, and nothing it holds is stored.

    One instance, created on first use and handed out as counted references; the initializer
    keeps one for the whole run. Every getter answers an unknown name with an empty result or
    the caller's default, never an error. All calls run on the message thread. */
class QLCustomization : public juce::ReferenceCountedObject,
                        private juce::Timer,
                        private juce::ValueTree::Listener
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<QLCustomization>;

    /** The instance, made (and its configuration read) on first use. A lookup made while the
        configuration is being read (by a hook, an alert) gets the instance as filled so far, so
        that it never dereferences null. */
    static Ptr getInstance();
    ~QLCustomization() override;

    /** A copy of the bitmap icon (its pixels shared), or a null image. */
    juce::Image getImage (const juce::String& name) const;
    /** The keys of the bitmap icons, in order. */
    juce::StringArray getImageNames() const;
    /** A copy of the vector icon, or an empty path. */
    juce::Path getPath (const juce::String& name) const;
    /** The custom colour parsed from its ARGB text, or the default when there is none. */
    juce::Colour getCustomColour (const juce::String& name, juce::Colour defaultColour) const;
    bool hasCustomColour (const juce::String& name) const;
    /** The address of a help page: the documentation site, "docs/" and the page's path; ""
        when there is no page table, "" and an assertion for a topic the table lacks. */
    juce::String getHelpURL (const juce::String& topic) const;

    /** The answers of the `qlcustom` hooks of the same names, asked anew on each call; empty
        when there is no answer. A library name set with setLibraryName answers instead. */
    juce::String getLibraryName() const;
    juce::String getManualPath() const;
    juce::String getAboutBoxURL() const;

    /** The field of `qlcustom` as a var, or the default when it is nil (or `qlcustom` is
        missing); an assertion as well when `qlcustom` is something other than a table. */
    juce::var getScriptValue (const juce::String& fieldName, const juce::var& defaultValue) const;

    /** Makes the name the default sans-serif typeface of the default look-and-feel, unless the
        configuration chose a typeface of its own (then nothing changes and the answer is false).
        The placeholder "<Sans-Serif>", an empty name or a family this system lacks puts back
        JUCE's own default, so that text never goes blank. */
    bool setDefaultFont (const juce::String& typefaceName);

    void addImage (const juce::String& name, const juce::Image& image);
    void addPath (const juce::String& name, const juce::Path& path);
    void setCustomColour (const juce::String& name, const juce::String& argbText);
    /** The help-page table (an object of topic to page path) and the address the pages are
        under; an empty address puts them under the documentation site's "docs". */
    void setHelpPages (const juce::var& pages, const juce::String& baseAddress);
    void setLibraryName (const juce::String& name)  { libraryName = name; }

    /** The documentation site's base address, an HTTPS address ending in "/". */
    static void setDocumentationSite (const juce::String& address);
    static juce::String getDocumentationSite();

    /** What installs the configuration's typeface (a name, or "embed:" and a font file in
        Resources) in the default look-and-feel; set by the look-and-feel's owner before the
        instance is made. False when an embedded font could not be installed. */
    using TypefaceInstaller = std::function<bool (const juce::String& fontName, const juce::File& resources)>;
    static void setTypefaceInstaller (TypefaceInstaller installer);

    /** The folder the configuration, packs and help table are read from: Resources in the
        program's folder. */
    static juce::File getResourcesFolder();

    /** The colours by name as ARGB texts; changes are stored 100 ms after the last one. */
    juce::ValueTree customColours { "CustomColours" };

    /** Whether the configuration was read when the instance was made (see the class comment). */
    bool readConfiguration() const noexcept  { return configured; }

private:
    QLCustomization();

    void loadConfiguration();
    void runConfigurationChunk();
    void loadCustomColours();
    void mergeColours (const juce::XmlElement& element);
    void applyCustomTypeface();
    void loadGraphics();
    void loadImagePack (const juce::File& pack);
    void loadPathPack (const juce::File& pack);
    juce::File findPack (const juce::String& name) const;

    /** Pushes the answer of the function hook (called with `qlcustom`) and returns its Lua type,
        LUA_TNONE after pushing nil when there is no answer. */
    int pushHookAnswer (const char* hook) const;
    juce::String textHook (const char* hook) const;

    void timerCallback() override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;

    std::map<juce::String, juce::Image> images;
    std::unordered_map<juce::String, juce::Path> paths;
    juce::var helpPages;
    juce::String helpBase;
    juce::String libraryName;
    static constexpr int colourStoreDelayMs = 100;
    juce::uint32 lastColourChange = 0;
    bool customFontInForce = false;
    bool configured = false;

    JUCE_DECLARE_NON_COPYABLE (QLCustomization)
};
