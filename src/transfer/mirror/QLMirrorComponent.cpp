#include "transfer/mirror/QLMirrorComponent.h"
#include "scripting/modules/LuaSearchPaths.h"

#include "platform/alerts/QLAlertPresenter.h"
#include "platform/text/QLUTF8Text.h"
#include "platform/threads/QLProcessorCount.h"
#include "scripting/binding/LuaUtils.h"
#include "scripting/modules/LuaModules.h"
#include "scripting/modules/LuaPrint.h"

#include <lua.hpp>

std::function<void (lua_State*)> QLMirrorComponent::prepareState;

namespace
{
/** An "ERROR" box after the current callback has returned. */
void mirrorPostError (const juce::String& text)
{
    juce::MessageManager::callAsync ([text] { QLAlertPresenter::showMessage ("ERROR", text); });
}

juce::String mirrorLuaText (lua_State* L, int index)
{
    const char* text = lua_tostring (L, index);
    return text != nullptr ? QLUTF8Text::toString (text) : juce::String();
}

/** The text of a key during a traversal: read from a copy, since converting the key itself in
    place would confuse lua_next. */
juce::String mirrorKeyText (lua_State* L)
{
    lua_pushvalue (L, -2);
    auto text = mirrorLuaText (L, -1);
    lua_pop (L, 1);
    return text;
}
}

QLMirrorComponent::QLMirrorComponent (const juce::String& chunk, const juce::ValueTree& stored)
    : luaChunk (chunk)
{
    // The program's script folders come first on the search path, so that "require 'mirror'"
    // finds the user's module, else the program's own.
    state = luaL_newstate();
    openLuaLibraries (state);
    registerLuaModules (state);
    registerLuaPrint (state);
    runLuaScriptFoldersRegistrar (state);
    if (prepareState)
        prepareState (state);

    if (luaL_loadstring (state, luaChunk.toRawUTF8()) != 0 || lua_pcall (state, 0, 0, 0) != 0)
    {
        mirrorPostError (juce::String::formatted ("[ ERROR ] %d:", 1) + mirrorLuaText (state, -1));
        lua_pop (state, 1);
    }
    else
    {
        lua_settop (state, 0);
        lua_getglobal (state, "defaultTransferPrefs");
        jassert (lua_istable (state, -1));
        if (lua_istable (state, -1))
        {
            lua_pushstring (state, "mirrorSettings");
            settings = luaTableToValueTree (state);
        }
        lua_settop (state, 0);

        if (stored.isValid())
        {
            for (int i = 0; i < stored.getNumProperties(); ++i)
            {
                const auto name = stored.getPropertyName (i);
                const auto& value = stored.getProperty (name);
                // A stored "Not Applicable" says the setting did not apply: the default stays.
                if (value.toString() != "Not Applicable")
                    settings.setProperty (name, value, nullptr);
            }
            pushValueTreeAsLuaTable (state, settings);
            lua_setglobal (state, "defaultTransferPrefs");
        }

        addAndMakeVisible (panel);
        settings.addListener (this);
        buildOptionRows();

        okButton = std::make_unique<juce::TextButton> ("OK");
        okButton->addShortcut (juce::KeyPress (juce::KeyPress::returnKey));
        okButton->addListener (this);
        addAndMakeVisible (*okButton);
    }

    cancelButton.addShortcut (juce::KeyPress (juce::KeyPress::escapeKey));
    cancelButton.addListener (this);
    addAndMakeVisible (cancelButton);
    setOpaque (true);
}

QLMirrorComponent::~QLMirrorComponent()
{
    cancelPendingUpdate();
    settings.removeListener (this);
    panel.clear();
    if (state != nullptr)
        lua_close (state);
}

const juce::StringArray& QLMirrorComponent::getFileTypes()
{
    static const juce::StringArray types { "wav", "aif", "flac", "mp3", "ogg", "caf" };
    return types;
}

int QLMirrorComponent::getFileTypeChoice() const
{
    return getFileTypes().indexOf (settings.getProperty ("fileType").toString()) + 1;
}

juce::PropertyComponent* QLMirrorComponent::makeChoiceRow (const juce::String& key, const juce::String& label, lua_State* L,
                                                           const char* functionName, bool sorted)
{
    juce::StringArray shown;
    juce::Array<juce::var> values;

    lua_settop (L, 0);
    lua_getglobal (L, functionName);
    jassert (lua_isfunction (L, -1));
    const bool called = lua_pcall (L, 0, LUA_MULTRET, 0) == 0;
    jassert (called && lua_istable (L, 1));

    if (called && lua_istable (L, 1))
    {
        if (! sorted)
        {
            lua_pushnil (L);
            while (lua_next (L, 1) != 0)
            {
                shown.add (mirrorKeyText (L));
                values.add (mirrorLuaText (L, -1));
                lua_pop (L, 1);
            }
        }
        else
        {
            lua_pushnil (L);
            while (lua_next (L, 1) != 0)
            {
                shown.add (mirrorKeyText (L));
                lua_pop (L, 1);
            }
            // Text order, not numeric: "192000" comes before "44100".
            shown.sort (true);
            for (const auto& text : shown)
            {
                // The key may have been a number, so look it up as the table holds it.
                lua_pushstring (L, text.toRawUTF8());
                lua_rawget (L, 1);
                if (lua_isnil (L, -1))
                {
                    lua_pop (L, 1);
                    lua_pushnumber (L, text.getDoubleValue());
                    lua_rawget (L, 1);
                }
                jassert (lua_isstring (L, -1));
                values.add (mirrorLuaText (L, -1));
                lua_pop (L, 1);
            }
        }
    }
    lua_settop (L, 0);

    auto* row = new juce::ChoicePropertyComponent (settings.getPropertyAsValue (key, nullptr), label, shown, values);
    if (shown.size() == 1)
        row->setEnabled (false);
    return row;
}

juce::PropertyComponent* QLMirrorComponent::makeToggleRow (const juce::String& key, const juce::String& label)
{
    return new juce::BooleanPropertyComponent (settings.getPropertyAsValue (key, nullptr), label, {});
}

juce::PropertyComponent* QLMirrorComponent::makeFilenameLimitRow (const juce::String& label, lua_State* L)
{
    double minimum = 0.0, maximum = 255.0;
    lua_settop (L, 0);
    lua_getglobal (L, "getFileNameLimit");
    jassert (lua_isfunction (L, -1));
    const bool called = lua_pcall (L, 0, LUA_MULTRET, 0) == 0;
    jassert (called && lua_gettop (L) == 2);
    if (called && lua_gettop (L) == 2)
    {
        minimum = lua_tonumber (L, 1);
        maximum = lua_tonumber (L, 2);
    }
    lua_settop (L, 0);
    return new juce::SliderPropertyComponent (settings.getPropertyAsValue ("filenameLimit", nullptr), label, minimum, maximum, 1.0, 1.0);
}

juce::PropertyComponent* QLMirrorComponent::makeFilenameSchemeRow (const juce::String& label)
{
    return new juce::TextPropertyComponent (settings.getPropertyAsValue ("filenameScheme", nullptr), label, 0, false);
}

void QLMirrorComponent::buildOptionRows()
{
    panel.clear();
    if (state == nullptr)
        return;

    juce::Array<juce::PropertyComponent*> transfer {
        makeChoiceRow ("fileType", "Final File Type:", state, "getConversionFileTypeChoices", false),
        makeToggleRow ("interleaved", "Interleaved:"),
        makeToggleRow ("sumToMono", "Sum to Mono:"),
        makeToggleRow ("decodeMS", "Decode M/S files to L/R:"),
        makeToggleRow ("markers", "Copy Markers Across:"),
        makeToggleRow ("copyDSP", "Copy Rack/Ferrite Settings Across:"),
        makeToggleRow ("embedMetadataOnXfers", "Embed Metadata Into Mirrored Files:"),
        makeChoiceRow ("generateDestFolderPath", "Destination Folder Structure:", state, "getFolderNamingChoices", true),
        makeChoiceRow ("xferOption", "File Exists Behavior:", state, "getExistingBehavior", false),
        new juce::SliderPropertyComponent (settings.getPropertyAsValue ("cpuCount", nullptr), "CPU Usage:", 1.0,
                                           (double) qlUsableProcessorCount(), 1.0, 1.0) };
    panel.addSection ("Transfer Preferences", transfer);

    juce::Array<juce::PropertyComponent*> naming {
        makeFilenameSchemeRow ("Filename Scheme:"),
        makeToggleRow ("useMonoExtension", "Use mono(.M) extension:"),
        makeFilenameLimitRow ("Filename Limit", state),
        makeToggleRow ("stripIllegals", "Strip illegal characters:") };
    panel.addSection ("Filenaming", naming);

    juce::Array<juce::PropertyComponent*> rates {
        makeToggleRow ("useSourceRateDepth", "Use Source SR/Bit Depth:"),
        makeChoiceRow ("sampleRate", "Sample Rate:", state, "getSampleRateChoices", true),
        makeChoiceRow ("bitDepth", "Bit Depth:", state, "getBitDepthChoices", true) };
    if (settings.getProperty ("fileType").toString() == "mp3")
        rates.add (makeChoiceRow ("bitRate", "MP3 Bit Rate:", state, "getBitRateChoices", true));
    panel.addSection ("Sample Rate / Bit Depth", rates);
}

void QLMirrorComponent::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& key)
{
    if (state == nullptr)
        return;

    bool rebuild = true;
    lua_settop (state, 0);
    lua_getglobal (state, "getValidChoices");
    pushValueTreeAsLuaTable (state, tree);
    lua_pushstring (state, key.toString().toRawUTF8());
    const bool called = lua_pcall (state, 2, LUA_MULTRET, 0) == 0;
    jassert (called);
    if (called && lua_gettop (state) >= 1)
    {
        if (lua_toboolean (state, 1))
        {
            rebuild = lua_toboolean (state, lua_gettop (state)) != 0;
        }
        else
        {
            mirrorPostError (mirrorLuaText (state, 2));
            rebuild = true;
        }
    }
    lua_settop (state, 0);
    if (rebuild)
        triggerAsyncUpdate();

    if (key.toString() == "xferOption" && (int) tree.getProperty (key) == 4)
    {
        if (! QLAlertPresenter::askOkCancel ("Replacement Warning",
                                             "Using this option will replace any files that would be named the same in the "
                                             "destination path.  Are you sure you want to continue?"))
            tree.setProperty (key, 0, nullptr);
    }
}

void QLMirrorComponent::handleAsyncUpdate()
{
    if (state != nullptr)
    {
        // Copied while not listening, so the script's defaults are not validated again.
        settings.removeListener (this);
        lua_getglobal (state, "defaultTransferPrefs");
        if (lua_istable (state, -1))
            luaTableToValueTreeProperties (state, settings);
        lua_settop (state, 0);
        settings.addListener (this);
    }
    buildOptionRows();
}

void QLMirrorComponent::buttonClicked (juce::Button* button)
{
    if (button == okButton.get())
        endWith (1);
    else if (button == &cancelButton)
        endWith (0);
}

void QLMirrorComponent::endWith (int result)
{
    if (isCurrentlyModal())
        exitModalState (result);
    else if (auto* modal = juce::Component::getCurrentlyModalComponent())
        modal->exitModalState (result);
}

void QLMirrorComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.brighter (0.1f));
}

void QLMirrorComponent::resized()
{
    panel.setBounds (10, 10, getWidth() - 20, getHeight() - 55);
    if (okButton != nullptr)
        okButton->setBounds (getWidth() - 110, getHeight() - 40, 100, 30);
    cancelButton.setBounds (getWidth() - 220, getHeight() - 40, 100, 30);
}
