/*
 * Tests the script class qlimage: loading from memory and from files, scaling, and encoding as
 * JPEG. Pictures are drawn and encoded with JUCE, handed to Lua as the global string picture, and
 * the script's answers come back as text or as raw bytes. Damaged and missing sources are covered
 * too, with a distinction between calls that raise an error and calls that answer false or nil.
 */
#include "QLTestSupport.h"
#include "LuaTestState.h"

#include "scripting/host/LuaImage.h"
#include "scripting/host/LuaScriptingInit.h"
#include "scripting/modules/LuaMemoryBlock.h"

namespace
{
// Paints the left half orange and leaves the right half as the cleared image, black or fully
// transparent. With alpha the orange is half transparent, so the picture has pixels that an
// encoder without alpha has to convert.
juce::MemoryBlock encodedPicture (juce::ImageFileFormat& format, int width, int height, bool withAlpha)
{
    juce::Image image (withAlpha ? juce::Image::ARGB : juce::Image::RGB, width, height, true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::orange.withAlpha (withAlpha ? 0.5f : 1.0f));
    g.fillRect (0, 0, width / 2, height);
    juce::MemoryOutputStream out;
    EXPECT_TRUE (format.writeImageToStream (image, out));
    return out.getMemoryBlock();
}

/** A state with the common module set (qlimage among it) and the picture bytes as `picture`. */
struct LuaImages : public ::testing::Test
{
    // The hooks go in before the state is made, so that its common set holds qlimage.
    struct ImageHooks { ImageHooks() { installLuaModuleHooks(); } } hooks;
    std::unique_ptr<LuaTestState> lua = std::make_unique<LuaTestState>();

    void setPicture (const juce::MemoryBlock& bytes)
    {
        // The length is passed explicitly because encoded pictures contain zero bytes. Lua makes
        // its own copy, so the block may go away after the call.
        lua_pushlstring (*lua, static_cast<const char*> (bytes.getData()), bytes.getSize());
        lua_setglobal (*lua, "picture");
    }

    std::string string (const char* chunk)
    {
        // Clearing the stack first makes index -1 the result of this chunk and not a leftover. The
        // type is checked before lua_tolstring, which would otherwise turn a number into a string
        // and hide a wrong result.
        lua_settop (*lua, 0);
        if (! lua->run (chunk).empty() || lua_type (*lua, -1) != LUA_TSTRING)
            return "<none>";
        size_t length = 0;
        const char* bytes = lua_tolstring (*lua, -1, &length);
        // Built from pointer and length, so zero bytes inside a JPEG do not cut the result short.
        return std::string (bytes, length);
    }
};

TEST_F (LuaImages, ScaleFitsTheBoxKeepingTheAspectAndNeverEnlarges)
{
    juce::PNGImageFormat png;
    struct Case { int width, height; const char* answer; };
    // The smaller ratio decides: 400x200 in a 100x100 box gives min(0.25, 0.5) = 0.25, hence
    // 100x50. A picture of 50x40 already fits, so scale returns nil and the size stays.
    const Case cases[] = { { 50, 40, "nil 50x40" }, { 400, 200, "true 100x50" }, { 200, 400, "true 50x100" } };
    for (auto& c : cases)
    {
        setPicture (encodedPicture (png, c.width, c.height, false));
        EXPECT_EQ (lua->eval ("local i = qlimage() assert(i:loadFromMemory(picture)) "
                              "local r = i:scale(100, 100) return tostring(r) .. ' ' .. i:getWidth() .. 'x' .. i:getHeight()"),
                   c.answer) << c.width << "x" << c.height;
    }
}

TEST_F (LuaImages, MissingImagesAndBadSourcesGiveTheirErrors)
{
    qltest::TempFolder folder;
    // create makes a file of zero length, which has to be told apart from a file that does not
    // exist.
    folder.child ("empty.png").create();
    const auto missing = folder.child ("missing.png").getFullPathName().toStdString();

    EXPECT_EQ (lua->eval ("local i = qlimage() return tostring(i:isValid())"), "false");
    EXPECT_EQ (lua->eval ("return qlimage():getWidth()"), "error: invalid image");
    EXPECT_EQ (lua->eval ("return qlimage():scale(1, 1)"), "error: invalid image");
    // Empty bytes are no script error: the load answers false, the image stays invalid and getJPEG
    // gives nil. The three answers run together as "falsefalsenil".
    EXPECT_EQ (lua->eval ("local i = qlimage() return tostring(i:loadFromMemory('')) .. tostring(i:isValid()) .. tostring(i:getJPEG())"),
               "falsefalsenil");
    EXPECT_EQ (lua->eval ("return qlimage():loadFromMemory(1, 2)"), "error: invalid parameters");
    EXPECT_EQ (lua->eval ("return qlimage():loadFromFile()"), "error: invalid parameters");
    EXPECT_EQ (lua->eval (("return qlimage():loadFromFile('" + missing + "')").c_str()), "error: file not found error:" + missing);
    EXPECT_EQ (lua->eval (("return qlimage():loadFromFile('" + folder.child ("empty.png").getFullPathName().toStdString() + "')").c_str()),
               "error: empty file contents");
}

// A file decodes as the same bytes handed to loadFromMemory do: a GIF (whose header FreeImage
// cannot read alone) loads, damaged pictures give false and no image.
TEST_F (LuaImages, FilesDecodeThroughTheGuardedDecoderAsMemoryDoes)
{
    qltest::TempFolder folder;
    struct Case { const char* name; juce::MemoryBlock bytes; const char* answer; };
    // The byte counts are given because the literals contain zero bytes, at which a plain C string
    // would end.
    const Case cases[] = {
        { "two by two gif",
          juce::MemoryBlock ("GIF89a\x02\x00\x02\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff!\xf9\x04\x00\x00\x00\x00\x00"
                             ",\x00\x00\x00\x00\x02\x00\x02\x00\x00\x02\x02\x84\x51\x00;", 43),
          "true 2x2" },
        { "jpeg whose frame header is cut by a scan",
          juce::MemoryBlock ("\xff\xd8\xff\xc5\xab\x26\x72\x08\x00\x00\x30\x61\x00\x00\xd8\xff\xff\xff\xda\x00\x5a\x5a\x5a\x5a", 24),
          "false false" },
        { "png cut inside its header chunk",
          juce::MemoryBlock ("\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x05\xd8\xff", 24),
          "false false" },
    };
    for (const auto& c : cases)
    {
        // The same file is overwritten in each round, and its extension names no picture format,
        // so the result depends on the bytes.
        const auto file = folder.child ("picture.dat");
        ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        EXPECT_EQ (lua->eval (("local i = qlimage() local r = i:loadFromFile('" + file.getFullPathName().toStdString()
                               + "') return tostring(r) .. ' ' .. (i:isValid() and i:getWidth() .. 'x' .. i:getHeight() or 'false')").c_str()),
                   c.answer) << c.name;
        // The same bytes now go in through memory and are held against the same answer. In the
        // script, the size is asked for after isValid, since getWidth raises an error on an
        // invalid image.
        setPicture (c.bytes);
        EXPECT_EQ (lua->eval ("local i = qlimage() local r = i:loadFromMemory(picture) "
                              "return tostring(r) .. ' ' .. (i:isValid() and i:getWidth() .. 'x' .. i:getHeight() or 'false')"),
                   c.answer) << c.name;
    }
}

TEST_F (LuaImages, FilesDecodeByTheirBytesAndEncodeAsJPEG)
{
    qltest::TempFolder folder;
    juce::JPEGImageFormat jpeg;
    const auto file = folder.child ("cover.dat");
    // Both calls encode the same picture, so the size of one fits the data of the other. The
    // temporaries live to the end of the statement, which keeps the data pointer valid during the
    // write.
    file.replaceWithData (encodedPicture (jpeg, 64, 32, false).getData(), encodedPicture (jpeg, 64, 32, false).getSize());
    EXPECT_EQ (lua->eval (("local i = qlimage() return tostring(i:loadFromFile('" + file.getFullPathName().toStdString()
                           + "')) .. i:getWidth() .. 'x' .. i:getHeight()").c_str()),
               "true64x32");

    juce::PNGImageFormat png;
    // The source has an alpha channel, which JPEG cannot store, so getJPEG has to convert the
    // picture before encoding. The image stays in a script global for the calls that follow.
    setPicture (encodedPicture (png, 40, 20, true));
    lua->run ("image = qlimage() assert(image:loadFromMemory(picture))");

    const auto jpegBytes = string ("return image:getJPEG()");
    ASSERT_GT (jpegBytes.size(), 2u);
    // A JPEG stream starts with the two bytes FF D8.
    EXPECT_EQ (jpegBytes.substr (0, 2), "\xff\xd8");
    EXPECT_EQ (string ("return image:getBase64JPG()"),
               juce::Base64::toBase64 (jpegBytes.data(), jpegBytes.size()).toStdString());

    lua_settop (*lua, 0);
    ASSERT_EQ (lua->run ("return image:getMemoryBlock()"), "");
    // The block belongs to the Lua value at the top of the stack. It is read before the next call
    // of string(), which clears the stack and leaves that value to the collector.
    auto* block = LuaClassBinder<LuaMemoryBlock>::test (*lua, -1);
    ASSERT_NE (block, nullptr);
    ASSERT_GT (block->block.getSize(), 2u);
    EXPECT_EQ (std::string (static_cast<const char*> (block->block.getData()), 2), "\xff\xd8");

    // The picture is 24-bit now and still encodes, at its size.
    const auto again = string ("return image:getJPEG()");
    auto decoded = juce::ImageFileFormat::loadFrom (again.data(), again.size());
    ASSERT_TRUE (decoded.isValid());
    EXPECT_EQ (decoded.getWidth(), 40);
    EXPECT_EQ (decoded.getHeight(), 20);
}
}
