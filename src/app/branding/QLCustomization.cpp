#include "app/branding/QLCustomization.h"
#include "app/branding/QLCustomizationMisses.h"
#include "app/branding/QLGraphicsPack.h"
#include "platform/files/RegularFileRead.h"
#include "platform/text/QLJSONReader.h"

#include "app/preferences/QLApplication.h"
#include "metadata/defaultcolours/DefaultCustomColours.h"
#include "scripting/binding/LuaUtils.h"
#include "scripting/mainstate/QLLua.h"
#include "scripting/modules/LuaSearchPaths.h"

namespace
{
// Lookups of names the packs lack, kept for the whole process (views ask from paint and
// from any thread that builds a picture).
juce::CriticalSection& customizationMissLock()
{
    static juce::CriticalSection lock;
    return lock;
}

juce::StringArray& customizationMisses()
{
    static juce::StringArray misses;
    return misses;
}

void noteCustomizationMiss (const juce::String& what)
{
    const juce::ScopedLock sl (customizationMissLock());
    customizationMisses().addIfNotAlreadyThere (what);
}

juce::CriticalSection customizationLock;
QLCustomization* customizationInstance = nullptr;

// The initializer releases the store before the process ends; one still alive at exit is a
// reference that was never let go.
struct QLCustomizationExitCheck
{
    ~QLCustomizationExitCheck()  { jassert (customizationInstance == nullptr); }
} customizationExitCheck;

juce::String& documentationSite()
{
    static juce::String site ("https://docs.quillon.example/");
    return site;
}

QLCustomization::TypefaceInstaller& typefaceInstaller()
{
    static QLCustomization::TypefaceInstaller installer;
    return installer;
}

// The metadata panel's label and text colour ids of the application look-and-feel.
constexpr int metadataPanelLabelColourId = 0x2000001;
constexpr int metadataPanelTextColourId  = 0x2000002;

// Run in the main state once the configuration is known to be there; a missing one is told to
// the user, not raised. Whether it is there is asked of the file system, not by opening it: a
// FIFO under its name would hold the start up (require's searcher reads only regular files).
const char* const configurationChunk = "require \"quillon\"\n";
const char* const missingConfigurationChunk = "qlsystem.displayAlert (\"Missing configuration file.\")\n";
}

//==============================================================================
QLCustomization::Ptr QLCustomization::getInstance()
{
    const juce::ScopedLock sl (customizationLock);

    if (customizationInstance != nullptr)
        return Ptr (customizationInstance);

    // The instance is published before it reads its configuration, with one reference held
    // here, so lookups made by the Lua hooks and the alert during the read find it (the lock
    // is the calling thread's meanwhile; other threads wait for the finished store).
    Ptr made (new QLCustomization());
    customizationInstance = made.get();
    made->loadConfiguration();
    return made;
}

QLCustomization::QLCustomization()
{
    paths.rehash (101);
}

QLCustomization::~QLCustomization()
{
    stopTimer();
    customColours.removeListener (this);

    const juce::ScopedLock sl (customizationLock);
    if (customizationInstance == this)
        customizationInstance = nullptr;
}

void QLCustomization::setDocumentationSite (const juce::String& address)   { documentationSite() = address; }
juce::String QLCustomization::getDocumentationSite()                       { return documentationSite(); }
void QLCustomization::setTypefaceInstaller (TypefaceInstaller installer)   { typefaceInstaller() = std::move (installer); }

juce::File QLCustomization::getResourcesFolder()
{
    return QLApplication::getProgramFolder().getChildFile ("Resources");
}

//==============================================================================
void QLCustomization::loadConfiguration()
{
    customColours.addListener (this);

    auto* L = QLLua::getInstance()->getLuaState();
    lua_getglobal (L, "qlsystem");
    configured = lua_istable (L, -1);
    lua_pop (L, 1);

    if (! configured)
        return;

    const auto resources = getResourcesFolder();
    const auto helpFile = resources.getChildFile ("helpurls.json");
    juce::String helpText;
    if (qlfiles::readStartText (helpFile, qlfiles::maxSettingsFileBytes, helpText) == qlfiles::ReadOutcome::read)
    {
        helpPages = QLJSONReader::read (helpText);
        jassert (helpPages.isObject());   // a table of page id to page path
    }

    runConfigurationChunk();
    loadCustomColours();

    auto application = QLApplication::getInstance();

    lua_getglobal (L, "qlcustom");
    if (lua_istable (L, -1))
    {
        lua_getfield (L, -1, "prefs");
        application->applyLuaPreferenceTable (L);   // pops the field, whatever it is
    }
    lua_settop (L, 0);

    // The configuration may have set `qlmodifiers`.
    application->loadDisplayMappings();

    loadGraphics();
    lua_settop (L, 0);

    setDefaultFont (application->v5Prefs.getProperty ("tableFont").toString());
}

void QLCustomization::runConfigurationChunk()
{
    auto* L = QLLua::getInstance()->getLuaState();
    const bool present = luaResourcesFolder (L, getResourcesFolder()).getChildFile ("quillon.lua").exists();
    // Errors are logged and shown by the chunk runner; what ran before them still counts.
    runLuaString (L, present ? configurationChunk : missingConfigurationChunk);
    lua_settop (L, 0);
}

int QLCustomization::pushHookAnswer (const char* hook) const
{
    auto* L = QLLua::getInstance()->getLuaState();
    lua_getglobal (L, "qlcustom");
    if (! lua_istable (L, -1))
    {
        lua_pop (L, 1);
        lua_pushnil (L);
        return LUA_TNONE;
    }

    lua_getfield (L, -1, hook);
    if (! lua_isfunction (L, -1))
    {
        lua_pop (L, 2);
        lua_pushnil (L);
        return LUA_TNONE;
    }

    lua_pushvalue (L, -2);   // the table itself is the one argument
    if (lua_pcall (L, 1, 1, 0) != 0)
    {
        juce::Logger::writeToLog ("qlcustom." + juce::String (hook) + ": " + luaStringToText (L, -1));
        lua_pop (L, 2);
        lua_pushnil (L);
        return LUA_TNONE;
    }

    lua_remove (L, -2);   // the table
    return lua_type (L, -1);
}

juce::String QLCustomization::textHook (const char* hook) const
{
    auto* L = QLLua::getInstance()->getLuaState();
    const int type = pushHookAnswer (hook);
    juce::String answer;
    // A number where a string is expected is taken as its text.
    if (type == LUA_TSTRING || type == LUA_TNUMBER)
        answer = luaStringToText (L, -1);
    lua_pop (L, 1);
    return answer;
}

juce::String QLCustomization::getLibraryName() const
{
    if (libraryName.isNotEmpty() || ! configured)
        return libraryName;
    return textHook ("getLibraryName");
}

juce::String QLCustomization::getManualPath() const  { return configured ? textHook ("getManualPath") : juce::String(); }
juce::String QLCustomization::getAboutBoxURL() const { return configured ? textHook ("getAboutBoxURL") : juce::String(); }

juce::var QLCustomization::getScriptValue (const juce::String& fieldName, const juce::var& defaultValue) const
{
    auto* L = QLLua::getInstance()->getLuaState();
    const int top = lua_gettop (L);
    lua_getglobal (L, "qlcustom");

    juce::var value = defaultValue;
    if (lua_istable (L, -1))
    {
        lua_getfield (L, -1, fieldName.toRawUTF8());
        if (! lua_isnil (L, -1))
            value = luaValueToVar (L);
    }
    else
    {
        // No configuration at all is an ordinary state; a `qlcustom` of another type is a
        // broken configuration.
        jassert (lua_isnil (L, -1));
    }

    lua_settop (L, top);
    return value;
}

//==============================================================================
void QLCustomization::mergeColours (const juce::XmlElement& element)
{
    // Merged with the listener off: loading is not a change to store. Properties the element
    // lacks keep their values.
    customColours.removeListener (this);
    for (int i = 0; i < element.getNumAttributes(); ++i)
        customColours.setProperty (element.getAttributeName (i), element.getAttributeValue (i), nullptr);
    customColours.addListener (this);
}

void QLCustomization::loadCustomColours()
{
    auto* L = QLLua::getInstance()->getLuaState();

    std::shared_ptr<juce::XmlElement> fromLua;
    lua_getglobal (L, "qlcustom");
    const bool hasConfiguration = ! lua_isnil (L, -1);
    lua_pop (L, 1);

    if (! hasConfiguration)
    {
        fromLua = defaultCustomColoursXml();
    }
    else if (pushHookAnswer ("getCustomColours") == LUA_TTABLE)
    {
        fromLua = std::make_shared<juce::XmlElement> ("CustomColours");
        lua_pushnil (L);
        while (lua_next (L, -2) != 0)
        {
            // lua_isstring is true for numbers too: both convert to text. The key is read from
            // a copy, since converting a number in place would break the traversal.
            if (lua_isstring (L, -2) && lua_isstring (L, -1))
            {
                lua_pushvalue (L, -2);
                const auto name = luaStringToText (L, -1);
                lua_pop (L, 1);
                if (juce::XmlElement::isValidXmlName (name))
                    fromLua->setAttribute (name, luaStringToText (L, -1));
                else
                    jassertfalse;   // a colour name that cannot be stored
            }
            else
            {
                jassertfalse;   // a colour pair that is not text
            }
            lua_pop (L, 1);
        }
    }
    lua_settop (L, 0);

    if (fromLua != nullptr)
        mergeColours (*fromLua);

    // Only the boolean false keeps the stored copy from overriding the configuration.
    const bool overrideAllowed = pushHookAnswer ("getAllowPrefOverride") != LUA_TBOOLEAN || lua_toboolean (L, -1);
    lua_settop (L, 0);

    if (overrideAllowed)
        if (auto stored = QLApplication::getInstance()->getXmlPreference (customColours.getType().toString()))
            mergeColours (*stored);

    applyCustomTypeface();

    auto& lookAndFeel = juce::LookAndFeel::getDefaultLookAndFeel();
    lookAndFeel.setColour (metadataPanelLabelColourId, getCustomColour ("MetadataPanelLabelColour", juce::Colour (0xffff0000)));
    lookAndFeel.setColour (metadataPanelTextColourId, getCustomColour ("MetadataPanelTextColour", juce::Colour (0xffffffff)));
}

void QLCustomization::applyCustomTypeface()
{
    const auto fontName = textHook ("getWindowsFontName");
    if (fontName.isEmpty())
        return;

    // Whatever becomes of it, the configuration has chosen the typeface: later font
    // preferences no longer replace it.
    customFontInForce = true;

    if (typefaceInstaller() == nullptr)
    {
        juce::Logger::writeToLog ("Customisation font not installed (no look-and-feel to take it): " + fontName);
        return;
    }
    typefaceInstaller() (fontName, getResourcesFolder());
}

bool QLCustomization::setDefaultFont (const juce::String& typefaceName)
{
    if (customFontInForce)
        return false;

    // JUCE resolves the name literally: the placeholder "<Sans-Serif>" (the preference's
    // default) or a family this system lacks would give a typeface without glyphs and every
    // label would go blank. Those fall back on JUCE's own default sans-serif typeface.
    const bool usable = typefaceName.isNotEmpty()
                     && typefaceName != juce::Font::getDefaultSansSerifFontName()
                     && juce::Font::findAllTypefaceNames().contains (typefaceName);
    juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypefaceName (usable ? typefaceName : juce::String());
    return true;
}

//==============================================================================
juce::File QLCustomization::findPack (const juce::String& name) const
{
    auto pack = getResourcesFolder().getChildFile (name);
    if (pack.existsAsFile())
        return pack;

    pack = QLApplication::getInstance()->getSupportFolder().getChildFile (name);
    return pack.existsAsFile() ? pack : juce::File();
}

void QLCustomization::loadGraphics()
{
    loadPathPack (findPack ("PathGraphics.zip"));

    const auto imagesBefore = images.size();
    loadImagePack (findPack ("Default.zip"));
    jassert (images.size() > imagesBefore);   // an image pack without a single image
    juce::ignoreUnused (imagesBefore);

    // The category icons come with the user's data, never with the program.
    const auto ucs = QLApplication::getInstance()->getSupportFolder().getChildFile ("ucsicons.zip");
    if (ucs.existsAsFile())
        loadPathPack (ucs);
}

void QLCustomization::loadImagePack (const juce::File& pack)
{
    if (pack == juce::File())
        return;
    for (auto& [key, image] : QLGraphicsPack::readImages (pack, "Graphics"))
        images[key] = image;
}

void QLCustomization::loadPathPack (const juce::File& pack)
{
    if (pack == juce::File())
        return;
    for (auto& [key, outline] : QLGraphicsPack::readOutlines (pack, "PathGraphics"))
        paths[key] = outline;
}

//==============================================================================
juce::Image QLCustomization::getImage (const juce::String& name) const
{
    auto found = images.find (name);
    if (found != images.end())
        return found->second;
    noteCustomizationMiss ("image:" + name);
    return {};
}



juce::StringArray QLCustomization::getImageNames() const
{
    juce::StringArray names;
    for (const auto& entry : images)
        names.add (entry.first);
    return names;
}

juce::Path QLCustomization::getPath (const juce::String& name) const
{
    auto found = paths.find (name);
    if (found != paths.end())
        return found->second;
    noteCustomizationMiss ("path:" + name);
    return {};
}

juce::Colour QLCustomization::getCustomColour (const juce::String& name, juce::Colour defaultColour) const
{
    // The text's hexadecimal digits, the last eight of them counting: a six-digit text has
    // alpha 0, as the stored colour schemes expect.
    if (! customColours.hasProperty (name))
        return defaultColour;
    return juce::Colour ((juce::uint32) customColours[name].toString().getHexValue32());
}

bool QLCustomization::hasCustomColour (const juce::String& name) const
{
    return customColours.hasProperty (name);
}

juce::String QLCustomization::getHelpURL (const juce::String& topic) const
{
    if (helpPages.isVoid())
        return {};

    auto page = helpPages.getProperty (juce::Identifier (topic.isEmpty() ? juce::String ("-") : topic), {});
    if (! helpPages.isObject() || page.isVoid())
    {
        jassertfalse;   // a help topic with no page
        return {};
    }

    const auto base = helpBase.isNotEmpty() ? helpBase : getDocumentationSite() + "docs";
    return base + "/" + page.toString();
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

//==============================================================================
void QLCustomization::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&)
{
    // A burst of changes (a colour being dragged) becomes one write of the preferences file.
    if (configured)
    {
        lastColourChange = juce::Time::getMillisecondCounter();
        startTimer (colourStoreDelayMs);
    }
}

void QLCustomization::timerCallback()
{
    // JUCE's timer thread may fire the first period of a timer early when it has been idle:
    // the write waits until the colours have really been still for the whole delay.
    const auto still = (int) (juce::Time::getMillisecondCounter() - lastColourChange);
    if (still < colourStoreDelayMs)
    {
        startTimer (colourStoreDelayMs - still);
        return;
    }

    stopTimer();
    if (auto xml = customColours.createXml())
        QLApplication::getInstance()->setXmlPreference (customColours.getType().toString(), xml.get());
}

//==============================================================================
juce::StringArray getCustomizationMissingNames()
{
    const juce::ScopedLock sl (customizationMissLock());
    return customizationMisses();
}
