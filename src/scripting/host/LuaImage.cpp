/*
 * Holds one decoded picture for a script and turns it into JPEG on request. Both loaders drop the
 * old picture, decode the bytes to a JUCE image and convert that to the FreeImage bitmap which the
 * other methods share. Scaling replaces this bitmap, so later sizes and encodings follow the
 * scaled picture. Encoding takes one of two paths: through JUCE for strings and Base64, or through
 * FreeImage for a memory block.
 */
#include "scripting/host/LuaImage.h"

#include "foundation/formats/QLBoundedImages.h"
#include "QLJuce.h"
#include "scripting/modules/LuaMemoryBlock.h"
#include "widgets/picturecodec/QLFreeImageCodec.h"
#include "platform/files/RegularFileRead.h"
#include "platform/text/QLUTF8Text.h"

#include <FreeImage.h>

/*  Every method raises only from a frame without live C++ objects: the work that needs them runs
    in an inner scope or a helper, which hands back the error text. */

namespace
{
// Takes ownership of a bitmap, which must be released with FreeImage_Unload rather than delete.
// Null gives an empty pointer, so a null test on the member tells whether a picture is loaded.
std::shared_ptr<FIBITMAP> luaImageAdopt (FIBITMAP* dib)
{
    if (dib == nullptr)
        return {};
    return std::shared_ptr<FIBITMAP> (dib, [] (FIBITMAP* b) { FreeImage_Unload (b); });
}

const char* const luaImageInvalid = "invalid image";
}

const char* const LuaImage::luaTypeName = "qlimage";

const LuaMethodEntry<LuaImage> LuaImage::luaMethods[] = {
    { "loadFromFile",   &LuaImage::loadFromFile },
    { "loadFromMemory", &LuaImage::loadFromMemory },
    { "isValid",        &LuaImage::isValid },
    { "getWidth",       &LuaImage::getWidth },
    { "getHeight",      &LuaImage::getHeight },
    { "scale",          &LuaImage::scale },
    { "getJPEG",        &LuaImage::getJPEG },
    { "getBase64JPG",   &LuaImage::getBase64JPG },
    { "getMemoryBlock", &LuaImage::getMemoryBlock },
    { nullptr, nullptr },
};

LuaImage* LuaImage::constructFromLua (lua_State*, const char*&)
{
    return new LuaImage();
}

// Returns null once the boolean is pushed, a literal to raise, or an empty string when the message
// is already on the stack. Bytes that do not decode are no error: they push false.
const char* LuaImage::loadFile (lua_State* L)
{
    const juce::File file (QLUTF8Text::toString (lua_tostring (L, 1)));
    if (! file.existsAsFile())
    {
        // The text is built here and raised by the caller once this frame is gone.
        lua_pushstring (L, ("file not found error:" + file.getFullPathName()).toRawUTF8());
        return "";
    }

    // A regular file of a picture's size only: a FIFO of that name would hold the script for ever.
    juce::MemoryBlock bytes;
    constexpr juce::int64 maxImageFileBytes = 256 * 1024 * 1024;
    if (const auto outcome = qlfiles::readRegularFile (file, maxImageFileBytes, bytes); outcome != qlfiles::ReadOutcome::read)
    {
        lua_pushstring (L, ("file not read:" + file.getFullPathName() + " " + qlfiles::describe (outcome, maxImageFileBytes)).toRawUTF8());
        return "";
    }
    if (bytes.getSize() == 0)
        return "empty file contents";

    // Through the one guarded decoder, as loadFromMemory: the picture's header is read first
    // and a damaged or too large one gives no image.
    if (auto picture = loadBoundedImage (bytes.getData(), bytes.getSize()); picture.isValid())
        bitmap = luaImageAdopt (imageToFIBitmap (picture));

    lua_pushboolean (L, bitmap != nullptr ? 1 : 0);
    return nullptr;
}

int LuaImage::loadFromFile (lua_State* L)
{
    if (lua_gettop (L) != 1 || lua_type (L, 1) != LUA_TSTRING)
        return raiseLuaError (L, "invalid parameters");

    // Dropped only after the argument check, so a wrong call keeps the old picture, while a load
    // that fails later leaves none.
    bitmap.reset();
    if (const char* error = loadFile (L))
    {
        if (*error == 0)
            return lua_error (L);   // the message is on the stack already
        return raiseLuaError (L, error);
    }
    return 1;
}

int LuaImage::loadFromMemory (lua_State* L)
{
    if (lua_gettop (L) != 1 || lua_type (L, 1) != LUA_TSTRING)
        return raiseLuaError (L, "invalid parameters");

    bitmap.reset();
    {
        size_t length = 0;
        const char* bytes = lua_tolstring (L, 1, &length);
        // Four bytes or fewer are not worth decoding and give false, where loadFromFile raises for
        // an empty file. The explicit length matters because picture data may contain zero bytes.
        if (length > 4)
            if (auto picture = loadBoundedImage (bytes, length); picture.isValid())
                bitmap = luaImageAdopt (imageToFIBitmap (picture));
    }
    lua_pushboolean (L, bitmap != nullptr ? 1 : 0);
    return 1;
}

int LuaImage::isValid (lua_State* L)
{
    lua_pushboolean (L, bitmap != nullptr ? 1 : 0);
    return 1;
}

int LuaImage::getWidth (lua_State* L)
{
    if (bitmap == nullptr)
        return raiseLuaError (L, luaImageInvalid);
    lua_pushnumber (L, FreeImage_GetWidth (bitmap.get()));
    return 1;
}

int LuaImage::getHeight (lua_State* L)
{
    if (bitmap == nullptr)
        return raiseLuaError (L, luaImageInvalid);
    lua_pushnumber (L, FreeImage_GetHeight (bitmap.get()));
    return 1;
}

// Fits the picture into a box of w by h and keeps its proportions; nil means it fits already. A
// 3000 x 2000 picture has aspect 1.5, so width 600 needs height 400. A 600 x 600 box has room for
// that and gives 600 x 400; a 600 x 300 box has not, so the height rules and gives 300 * 1.5 =
// 450, thus 450 x 300.
int LuaImage::scale (lua_State* L)
{
    if (bitmap == nullptr)
        return raiseLuaError (L, luaImageInvalid);

    const int w = (int) luaL_checknumber (L, 1);
    const int h = (int) luaL_checknumber (L, 2);
    const int width = (int) FreeImage_GetWidth (bitmap.get());
    const int height = (int) FreeImage_GetHeight (bitmap.get());

    // A picture is never enlarged.
    if (w >= width && h >= height)
    {
        lua_pushnil (L);
        return 1;
    }

    const float aspect = (float) width / (float) height;
    const float heightForWidth = (float) w / aspect;
    int newWidth = w, newHeight = h;
    if ((float) h >= heightForWidth)
        newHeight = (int) heightForWidth;
    else
        newWidth = (int) ((float) h * aspect);

    // Truncation can bring a side to 0: a 5000 x 2 picture in a 100 x 100 box gets height 0.04,
    // which becomes 0 and is lifted to 1. The old bitmap is replaced only when a new one exists.
    if (auto* scaled = FreeImage_Rescale (bitmap.get(), juce::jmax (1, newWidth), juce::jmax (1, newHeight), FILTER_LANCZOS3))
        bitmap = luaImageAdopt (scaled);
    lua_pushboolean (L, 1);
    return 1;
}

// Pushes one value when it returns true and nothing when it returns false, so the callers can push
// nil in its place. The stored bitmap is left unchanged.
bool LuaImage::pushJuceJPEG (lua_State* L, bool asBase64)
{
    if (bitmap == nullptr)
        return false;

    const auto image = fiBitmapToImage (bitmap.get());
    juce::MemoryOutputStream out;
    juce::JPEGImageFormat jpeg;
    if (! image.isValid() || ! jpeg.writeImageToStream (image, out) || out.getDataSize() == 0)
        return false;

    if (asBase64)
    {
        const auto text = juce::Base64::toBase64 (out.getData(), out.getDataSize());
        lua_pushlstring (L, text.toRawUTF8(), text.getNumBytesAsUTF8());
    }
    else
    {
        // JPEG data contains zero bytes, so the length must be passed along.
        lua_pushlstring (L, static_cast<const char*> (out.getData()), out.getDataSize());
    }
    return true;
}

int LuaImage::getJPEG (lua_State* L)
{
    if (! pushJuceJPEG (L, false))
        lua_pushnil (L);
    return 1;
}

int LuaImage::getBase64JPG (lua_State* L)
{
    if (! pushJuceJPEG (L, true))
        lua_pushnil (L);
    return 1;
}

bool LuaImage::pushFreeImageJPEG (lua_State* L)
{
    if (bitmap == nullptr)
        return false;

    // The JPEG writer takes 24-bit pictures only; the stored picture stays converted.
    if (FreeImage_GetBPP (bitmap.get()) != 24)
        if (auto converted = luaImageAdopt (FreeImage_ConvertTo24Bits (bitmap.get())))
            bitmap = converted;

    auto* memory = FreeImage_OpenMemory (nullptr, 0);
    if (memory == nullptr)
        return false;

    std::unique_ptr<LuaMemoryBlock> block;
    if (FreeImage_SaveToMemory (FIF_JPEG, bitmap.get(), memory, JPEG_QUALITYGOOD))
    {
        BYTE* data = nullptr;
        DWORD size = 0;
        // The acquired pointer belongs to the memory stream, so the block is built before the
        // stream is closed.
        if (FreeImage_AcquireMemory (memory, &data, &size) && size > 0)
            block = std::make_unique<LuaMemoryBlock> (data, (size_t) size);
    }
    FreeImage_CloseMemory (memory);

    if (block == nullptr)
        return false;
    // The block leaves the unique_ptr here, as Lua owns it from now on.
    LuaClassBinder<LuaMemoryBlock>::push (L, block.release(), true);
    return true;
}

int LuaImage::getMemoryBlock (lua_State* L)
{
    if (! pushFreeImageJPEG (L))
        lua_pushnil (L);
    return 1;
}
