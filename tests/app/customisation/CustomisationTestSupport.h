#pragma once

#include "../preferences/QLApplicationTestSupport.h"

#include "app/branding/QLCustomization.h"
#include "scripting/host/QLLuaConfig.h"
#include "scripting/mainstate/QLLua.h"

#include <lua.hpp>

#include <utility>
#include <vector>

namespace customisationtest
{
/** A started preferences model with a Resources folder of its own that the main Lua state's
    `qlsystem` points at, as start-up configures it; quillon.lua, packs and helpurls.json are
    written there (or into the support folder) before `make`. */
struct Configured : ::testing::Test
{
    TestApplication test;
    juce::File resources = test.program.getChildFile ("Resources");
    lua_State* L = QLLua::getInstance()->getLuaState();

    Configured()
    {
        resources.createDirectory();
        registerQlSystem (L, resources.getFullPathName() + "/");
        lua ("package.path = '" + resources.getFullPathName() + "/?.lua;' .. package.path");
        test.start();
    }

    ~Configured() override
    {
        lua ("qlcustom = nil; package.loaded.quillon = nil; qlsystem = nil");
        QLCustomization::setTypefaceInstaller ({});
    }

    void lua (const juce::String& chunk)
    {
        EXPECT_EQ (QLLua::getInstance()->runString (chunk.toRawUTF8()), 0) << chunk;
        lua_settop (L, 0);
    }

    void writeConfiguration (const juce::String& luaText)
    {
        resources.getChildFile ("quillon.lua").replaceWithText (luaText);
    }

    /** A fresh instance over what is on disk now (the configuration module is required anew). */
    QLCustomization::Ptr make()
    {
        lua ("qlcustom = nil; package.loaded.quillon = nil");
        return QLCustomization::getInstance();
    }
};

inline int countAssertions (const qltest::LogCapture& log)
{
    int n = 0;
    for (auto& line : log.lines())
        n += line.startsWith ("JUCE Assertion failure") ? 1 : 0;
    return n;
}

/** A zip of the entries (name, bytes) in the given order. */
inline void writeZip (const juce::File& file, const std::vector<std::pair<juce::String, juce::MemoryBlock>>& entries)
{
    juce::ZipFile::Builder builder;
    for (auto& entry : entries)
        builder.addEntry (new juce::MemoryInputStream (entry.second, true), 6, entry.first, juce::Time::getCurrentTime());
    file.deleteFile();
    juce::FileOutputStream out (file);
    builder.writeToStream (out, nullptr);
}

inline juce::MemoryBlock pngBytes (juce::Colour colour, int size = 4)
{
    juce::Image image (juce::Image::ARGB, size, size, true);
    image.clear (image.getBounds(), colour);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

inline juce::MemoryBlock textBytes (const juce::String& text)
{
    return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

inline juce::MemoryBlock svgRect (int x, int y, int w, int h)
{
    return textBytes ("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\">"
                      "<rect x=\"" + juce::String (x) + "\" y=\"" + juce::String (y) + "\" width=\"" + juce::String (w)
                      + "\" height=\"" + juce::String (h) + "\"/></svg>");
}
}
