/*
 * Gives a Lua state global functions that read and write the metadata chunks of an audio file,
 * plus helpers for track tables, user fields, timestamps and split files. Typically a luaEmbed
 * function runs the embed function of the same purpose and raises the error text it returns. The
 * chunk functions take their MetadataIO pointer from the global MDWriter, which has to be set
 * before they are called. Writers put a block into that object's chunk set and then ask for it to
 * be written; readers turn blocks of the same set into tables.
 */
#include "scripting/host/LuaEmbedSupport.h"

#include "QLJuce.h"
#include "foundation/audio/QLMonitorMatrixSettings.h"
#include "foundation/files/FileNameHelpers.h"
#include "foundation/formats/QLIXML.h"
#include "foundation/formats/QLJuceXml.h"
#include "foundation/text/QLICUConverter.h"
#include "foundation/values/QLCFDictionary.h"
#include "scanning/gateway/KeyedMemoryBlock.h"
#include "scanning/gateway/MetadataIO.h"
#include "scanning/gateway/MetadataReaderHooks.h"
#include "scripting/binding/LuaUtils.h"
#include "platform/text/QLUTF8Text.h"

#include <boost/make_shared.hpp>
#include <lua.hpp>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <sstream>

/*  Lua errors unwind by longjmp, so every global below is a thin C function that holds no C++
    object: the work runs in an "embed..." function that returns the error text (or null) and
    has released everything by the time the outer function raises it. */

namespace
{
using EmbedRecord = boost::shared_ptr<QLCFDictionary>;
using EmbedChunkBuilder = std::function<void (EmbedRecord, KeyedMemoryBlock&)>;

// The error texts are literals, so the pointer an inner function returns stays valid after its own
// objects are gone.
const char* const embedInvalidParameters = "invalid parameters";
const char* const embedInvalidWriter = "invalid writer";
const char* const embedInvalidChunks = "invalid chunks";
const char* const embedThunkerMeta = "thunker";

// The coding history of a bext chunk starts at byte 602. The two further bytes of a fresh block
// hold one character and its terminating zero.
constexpr size_t bextFixedSize = 602;
constexpr size_t bextFreshSize = 604;

// Does not come back, because lua_error jumps out. The int result only lets callers write it as
// their return statement.
int embedRaise (lua_State* L, const char* text)
{
    lua_pushstring (L, text);
    return lua_error (L);
}

/** The published writer. A null pointer is refused unless the caller copes with it. */
const char* embedFetchWriter (lua_State* L, MetadataIO*& writer, bool allowNull)
{
    lua_getglobal (L, "MDWriter");
    const bool isLight = lua_islightuserdata (L, -1) != 0;
    writer = isLight ? static_cast<MetadataIO*> (lua_touserdata (L, -1)) : nullptr;
    lua_pop (L, 1);

    // A null light pointer and a value of another type are different cases: allowNull admits the
    // first, while the second is refused either way.
    if (! isLight || (writer == nullptr && ! allowNull))
        return embedInvalidWriter;
    return nullptr;
}

/** The converted record of the value at the index (the value itself stays where it is). */
EmbedRecord embedRecordAt (lua_State* L, int index)
{
    // The value is copied to the top for the constructor, and popping that copy leaves the stack
    // as it was.
    lua_pushvalue (L, index);
    auto record = boost::make_shared<QLCFDictionary> (L);
    lua_pop (L, 1);
    return record;
}

/** The string or number under the key of the table at the index, read without metamethods. */
bool embedRawField (lua_State* L, int table, const char* key, juce::String& text)
{
    // The table index must be absolute, since the key pushed here would shift a relative one.
    lua_pushstring (L, key);
    lua_rawget (L, table);
    const int type = lua_type (L, -1);
    const bool present = type == LUA_TSTRING || type == LUA_TNUMBER;
    if (present)
        text = luaStringToText (L, -1);
    lua_pop (L, 1);
    return present;
}

/** Copies the text as UTF-8 to the offset, at most maxBytes of it and never half a character,
    then a terminating zero; returns the bytes copied. Cutting inside a character would make the
    readers take the whole field for ISO-8859-1. */
size_t embedPutText (juce::MemoryBlock& block, size_t offset, size_t maxBytes, const juce::String& text)
{
    const char* utf8 = text.toRawUTF8();
    size_t length = std::min (maxBytes, (size_t) text.getNumBytesAsUTF8());

    // utf8[length] is the first byte left out. If it continues a character, the cut moves back to
    // where that character starts: a two-byte letter with maxBytes 1 goes from length 1 to 0 and
    // is dropped whole.
    if (length < (size_t) text.getNumBytesAsUTF8())
        while (length > 0 && (((unsigned char) utf8[length]) & 0xc0) == 0x80)
            --length;

    // The terminating zero needs room too. If text and zero do not both fit into the block,
    // nothing is written, and the block is never grown here.
    if (offset + length + 1 > block.getSize())
        return 0;

    block.copyFrom (utf8, (int) offset, length);
    static_cast<char*> (block.getData())[offset + length] = 0;
    return length;
}

// Pairs up hex digits and skips other characters, so separators are allowed. A single digit left
// at the end is dropped: "06-0A-2" gives the two bytes 06 0A.
juce::MemoryBlock embedDecodeHex (const juce::String& text)
{
    juce::MemoryBlock bytes;
    int high = -1;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const int digit = juce::CharacterFunctions::getHexDigitValue (*p);
        if (digit < 0)
            continue;

        if (high < 0)
        {
            high = digit;
        }
        else
        {
            const auto byte = (char) ((high << 4) | digit);
            bytes.append (&byte, 1);
            high = -1;
        }
    }

    return bytes;
}

// Text without a leading number gives 0, and anything after the number is ignored, so "123 smp"
// gives 123. A number beyond 64 bits is clamped to the nearest limit by strtoll.
juce::int64 embedParseInt64 (const juce::String& text)
{
    const auto utf8 = text.trim().toStdString();
    char* end = nullptr;
    const auto value = std::strtoll (utf8.c_str(), &end, 10);
    return end == utf8.c_str() ? 0 : (juce::int64) value;
}

//==============================================================================
// writeID3 and the chunk-writer binding behind it.
struct EmbedChunkWriterBinding
{
    // Passed to writeStoredChunk after the builder has run, so the builder has to store its block
    // under this same name.
    juce::String chunkId;
    EmbedChunkBuilder builder;
};

// Runs as __gc of the userdata, which holds only a pointer: Lua frees the slot, and the binding
// with its std::function has to be deleted here. Clearing the slot makes a second run harmless and
// lets embedWriteThunk see that the binding is gone.
int embedThunkerGC (lua_State* L)
{
    auto** slot = static_cast<EmbedChunkWriterBinding**> (lua_touserdata (L, 1));
    if (slot != nullptr && *slot != nullptr)
    {
        delete *slot;
        *slot = nullptr;
    }
    return 0;
}

// The call path behind writeID3. A null MDWriter is let through the fetch so that it can be
// reported as "invalid chunks", while a value of the wrong type still gives "invalid writer".
const char* embedWriteThunk (lua_State* L)
{
    if (lua_gettop (L) != 1 || ! lua_istable (L, 1))
        return embedInvalidParameters;

    auto record = embedRecordAt (L, 1);

    MetadataIO* writer = nullptr;
    if (auto* error = embedFetchWriter (L, writer, true))
        return error;
    if (writer == nullptr)
        return embedInvalidChunks;

    auto** slot = static_cast<EmbedChunkWriterBinding**> (lua_touserdata (L, lua_upvalueindex (1)));
    auto* binding = slot != nullptr ? *slot : nullptr;

    // Without a binding or builder there is nothing to write, which the script sees as false and
    // not as an error.
    if (binding == nullptr || ! binding->builder)
    {
        lua_pushboolean (L, 0);
        return nullptr;
    }

    // The builder only changes the chunk set in memory; the next call writes the chunk, and its
    // outcome is the script's result.
    binding->builder (record, writer->getChunks());
    lua_pushboolean (L, writer->writeStoredChunk (binding->chunkId) ? 1 : 0);
    return nullptr;
}

int luaEmbedWriteThunk (lua_State* L)
{
    if (auto* error = embedWriteThunk (L))
        return embedRaise (L, error);
    return 1;
}

// Leaves a function on the stack whose upvalue 1 is the userdata, so the binding lives as long as
// the function does. The thunker metatable must be registered first: without it no __gc would run
// and the binding would never be deleted.
void embedPushChunkWriter (lua_State* L, const juce::String& chunkId, EmbedChunkBuilder builder)
{
    auto** slot = static_cast<EmbedChunkWriterBinding**> (lua_newuserdata (L, sizeof (EmbedChunkWriterBinding*)));
    *slot = new EmbedChunkWriterBinding { chunkId, std::move (builder) };
    luaL_getmetatable (L, embedThunkerMeta);
    lua_setmetatable (L, -2);
    lua_pushcclosure (L, luaEmbedWriteThunk, 1);
}

//==============================================================================
const char* embedGetBext (lua_State* L)
{
    MetadataIO* writer = nullptr;
    if (auto* error = embedFetchWriter (L, writer, false))
        return error;
    // Arguments are ignored. With the stack emptied, the pushed table ends up as the only value
    // for luaEmbedGetBext to return.
    lua_settop (L, 0);

    auto record = boost::make_shared<QLCFDictionary>();
    getMetadataChunkReaders()->readBext (writer->getChunks(), record);
    record->pushToLua (L, true);

    // The exact bytes go along as "raw". When a script hands the table back, embedWriteBext starts
    // from them, which keeps the parts of the chunk that have no field of their own.
    if (auto block = writer->getChunks().get ("bext"); block != nullptr && block->getSize() > 0)
    {
        lua_pushlstring (L, static_cast<const char*> (block->getData()), block->getSize());
        lua_setfield (L, -2, "raw");
    }
    return nullptr;
}

int luaEmbedGetBext (lua_State* L)
{
    if (auto* error = embedGetBext (L))
        return embedRaise (L, error);
    return 1;
}

// Builds the block from the table at index 1 and writes it. The start is either the old bytes in
// "raw" or zeros, and the named fields are then laid over it. What is popped after each lookup
// keeps index 1 and the stack depth unchanged.
const char* embedWriteBext (lua_State* L)
{
    if (lua_gettop (L) != 1 || ! lua_istable (L, 1))
        return embedInvalidParameters;

    MetadataIO* writer = nullptr;
    if (auto* error = embedFetchWriter (L, writer, false))
        return error;

    juce::MemoryBlock block;
    lua_pushstring (L, "raw");
    lua_rawget (L, 1);
    size_t rawLength = 0;
    const char* raw = lua_type (L, -1) == LUA_TSTRING ? lua_tolstring (L, -1, &rawLength) : nullptr;
    // A short "raw" is extended with zeros to 604 bytes, so the fixed offsets used below lie
    // inside the block. Lua owns the string, so it is copied before the pop.
    if (raw != nullptr && rawLength > 0)
    {
        block.append (raw, rawLength);
        if (block.getSize() < bextFreshSize)
            block.setSize (bextFreshSize, true);
    }
    else
    {
        block.setSize (bextFreshSize, true);
    }
    lua_pop (L, 1);

    struct TextField { const char* key; size_t offset; size_t length; };
    static const TextField textFields[] = { { "BWDescription", 0, 256 },  { "BWOriginator", 256, 32 },
                                            { "BWOriginatorRef", 288, 32 }, { "BWDate", 320, 10 },
                                            { "BWTime", 330, 8 } };
    // The order matters, because a full field puts its terminating zero into the first byte of the
    // next one. A 256-byte description clears byte 256, which BWOriginator then fills, and an
    // 8-byte BWTime clears byte 338, which the time stamp below fills. A missing key leaves the
    // text empty, so the field then starts with a zero and an old value from "raw" no longer
    // shows.
    for (auto& field : textFields)
    {
        juce::String text;
        embedRawField (L, 1, field.key, text);
        embedPutText (block, field.offset, field.length, text);
    }

    // The block is not enlarged for the history; longer text is cut to the room there is. A "raw"
    // of 702 bytes leaves 702 - 602 - 1 = 99 bytes for text.
    juce::String text;
    if (embedRawField (L, 1, "BWCodingHistory", text) && block.getSize() > bextFixedSize)
        embedPutText (block, bextFixedSize, block.getSize() - bextFixedSize - 1, text);

    if (embedRawField (L, 1, "SMPTEID", text))
    {
        // At most 64 bytes are taken. A shorter identifier leaves the rest of the field as it was,
        // and a missing SMPTEID leaves all of it.
        const auto umid = embedDecodeHex (text);
        block.copyFrom (umid.getData(), 348, std::min ((size_t) 64, umid.getSize()));
    }

    juce::int64 timeStamp = 0;
    lua_pushstring (L, "BWTimeStamp");
    lua_rawget (L, 1);
    // A number is a double and exact only up to 2^53, while text is parsed as a whole 64-bit
    // integer. Other types count as 0.
    if (lua_type (L, -1) == LUA_TNUMBER)
        timeStamp = (juce::int64) lua_tonumber (L, -1);
    else if (lua_type (L, -1) == LUA_TSTRING)
        timeStamp = embedParseInt64 (luaStringToText (L, -1));
    lua_pop (L, 1);

    // Fetched only now, because setSize may move the data. The stamp is stored as two
    // little-endian words, low word first: 4294967298 puts 2 at byte 338 and 1 at byte 342.
    auto* bytes = static_cast<unsigned char*> (block.getData());
    const auto low = (juce::uint32) ((juce::uint64) timeStamp & 0xffffffffu);
    const auto high = (juce::uint32) ((juce::uint64) timeStamp >> 32);
    for (int i = 0; i < 4; ++i)
    {
        bytes[338 + i] = (unsigned char) (low >> (8 * i));
        bytes[342 + i] = (unsigned char) (high >> (8 * i));
    }

    writer->getChunks().set ("bext", block);
    lua_pushboolean (L, writer->writeStoredChunk ("bext") ? 1 : 0);
    return nullptr;
}

int luaEmbedWriteBext (lua_State* L)
{
    if (auto* error = embedWriteBext (L))
        return embedRaise (L, error);
    return 1;
}

//==============================================================================
const char* embedWriteList (lua_State* L)
{
    if (lua_gettop (L) != 1 || ! lua_istable (L, 1))
        return embedInvalidParameters;

    MetadataIO* writer = nullptr;
    if (auto* error = embedFetchWriter (L, writer, false))
        return error;

    // The block starts with the list type, followed by entries of a four-byte id, a size and the
    // text. Entries follow lua_next, so their order is not defined.
    juce::MemoryOutputStream body;
    body.write ("INFO", 4);

    lua_pushnil (L);
    while (lua_next (L, 1) != 0)
    {
        // The key is judged by a copy: converting a number key in place would break lua_next.
        lua_pushvalue (L, -2);
        const auto key = (lua_type (L, -1) == LUA_TSTRING || lua_type (L, -1) == LUA_TNUMBER)
                             ? luaStringToText (L, -1) : juce::String();
        lua_pop (L, 1);
        const auto value = (lua_type (L, -1) == LUA_TSTRING || lua_type (L, -1) == LUA_TNUMBER)
                               ? luaStringToText (L, -1) : juce::String();
        lua_pop (L, 1);

        // The terminating zero is added before the size test below, so an empty value has size 1
        // and is skipped. Both pops are already done by then, which leaves the key on top as
        // lua_next needs it when the loop continues early.
        auto bytes = QLICUConverter::toLatin1 (value);
        const char zero = 0;
        bytes.append (&zero, 1);

        if (key.getNumBytesAsUTF8() != 4 || bytes.getSize() <= 1)
            continue;

        const auto n = (juce::uint32) bytes.getSize();
        body.write (key.toRawUTF8(), 4);
        // The size written includes the zero and is rounded up to an even number. For "ab" n is 3,
        // so the size is 4 and one padding byte follows; "abc" has n = 4 and needs none.
        body.writeInt ((int) (n + (n % 2)));
        body.write (bytes.getData(), bytes.getSize());
        if (body.getPosition() % 2 != 0)
            body.writeByte (0);
    }

    lua_settop (L, 1);
    writer->getChunks().set ("LISTINFO", body.getMemoryBlock());
    // Kept in the set under its own name, LISTINFO, where embedGetList looks for it, but written
    // to the file as a LIST chunk.
    lua_pushboolean (L, writer->writeStoredChunkAs ("LISTINFO", "LIST") ? 1 : 0);
    return nullptr;
}

int luaEmbedWriteList (lua_State* L)
{
    if (auto* error = embedWriteList (L))
        return embedRaise (L, error);
    return 1;
}

const char* embedClearMark (lua_State* L)
{
    MetadataIO* writer = nullptr;
    if (auto* error = embedFetchWriter (L, writer, false))
        return error;

    // An AIFF MARK chunk begins with a 16-bit marker count, so two zero bytes stand for an empty
    // marker list.
    writer->getChunks().set ("MARK", juce::MemoryBlock (2, true));
    lua_pushboolean (L, writer->writeStoredChunk ("MARK") ? 1 : 0);
    return nullptr;
}

int luaEmbedClearMark (lua_State* L)
{
    if (auto* error = embedClearMark (L))
        return embedRaise (L, error);
    return 1;
}

//==============================================================================
// writeIXML
juce::String embedNumberText (lua_Number number)
{
    // Whole numbers are printed as integers, because the stream keeps only six significant digits
    // and would turn 1234567 into 1.23457e+06. The limit stays below the largest 64-bit value, so
    // the cast cannot overflow. Fractions such as 23.976 take the stream.
    if (std::isfinite (number) && number == std::floor (number) && std::abs (number) < 9.2e18)
        return juce::String ((juce::int64) number);

    std::ostringstream stream;
    stream << number;
    return stream.str();
}

/** Fills the element from the table on top, one child per entry in iteration order. A table
    under a number key (an array item) has no name of its own, so its fields go into the element
    itself; a scalar under a number key cannot become an element and is dropped. */
void embedTableToXml (lua_State* L, juce::XmlElement& element)
{
    // Calls itself for nested tables, so the stack grows with the depth. If it cannot grow, the
    // element is left as it is.
    jassert (lua_istable (L, -1));
    if (! lua_istable (L, -1) || ! lua_checkstack (L, 3))
        return;

    const int table = lua_gettop (L);
    lua_pushnil (L);
    while (lua_next (L, table) != 0)
    {
        // lua_tostring is used only on a key that is already a string, since it would convert a
        // number key in place and confuse lua_next.
        const bool namedKey = lua_type (L, -2) == LUA_TSTRING;
        const juce::String tag = namedKey ? QLUTF8Text::toString (lua_tostring (L, -2)) : juce::String();

        switch (lua_type (L, -1))
        {
            case LUA_TBOOLEAN:
            case LUA_TNUMBER:
            case LUA_TSTRING:
                if (tag.isEmpty())
                {
                    juce::Logger::writeToLog ("JUCE Assertion failure: an iXML value needs a name");
                    break;
                }
                if (lua_type (L, -1) == LUA_TBOOLEAN)
                    element.createNewChildElement (tag)->addTextElement (lua_toboolean (L, -1) ? "TRUE" : "FALSE");
                else if (lua_type (L, -1) == LUA_TNUMBER)
                    element.createNewChildElement (tag)->addTextElement (embedNumberText (lua_tonumber (L, -1)));
                else
                    element.createNewChildElement (tag)->addTextElement (luaStringToText (L, -1));
                break;

            case LUA_TTABLE:
                // For TRACK = { { NAME = "A" }, { NAME = "B" } } the inner tables have number
                // keys, so one TRACK element receives two NAME children.
                if (tag.isNotEmpty())
                    embedTableToXml (L, *element.createNewChildElement (tag));
                else
                    embedTableToXml (L, element);
                break;

            default:
                juce::Logger::writeToLog ("JUCE Assertion failure: an iXML value of this type cannot be written");
                break;
        }

        // Drops the value and keeps the key, from which lua_next continues.
        lua_pop (L, 1);
    }
}

/** The table at the index as key/value text; empty for anything else. */
juce::StringPairArray embedPairsAt (lua_State* L, int index)
{
    juce::StringPairArray pairs;
    // An index above the top means the argument was not given. The test comes first because such a
    // slot must not be read as if it held a value.
    if (index <= lua_gettop (L) && lua_istable (L, index))
    {
        lua_pushvalue (L, index);
        if (auto converted = luaTableToStringPairArray (L))
            pairs = *converted;
        lua_pop (L, 1);
    }
    return pairs;
}

// Turns the table into XML text, passes it through QLIXML to add attributes and user values, and
// stores the result as the iXML chunk. The writer is fetched last, so a wrong MDWriter is reported
// only after the text has been built. The flag wrote tells luaEmbedWriteIxml whether a result was
// pushed.
const char* embedWriteIxml (lua_State* L, bool& wrote)
{
    const int count = lua_gettop (L);
    if (count < 1 || count > 3 || ! lua_istable (L, 1))
        return embedInvalidParameters;

    // Argument 1 is the iXML table; the attribute table and the user table follow when given.
    const auto users = embedPairsAt (L, 3);
    const auto attributes = embedPairsAt (L, 2);

    juce::XmlElement root ("BWFXML");
    lua_pushvalue (L, 1);
    embedTableToXml (L, root);
    lua_pop (L, 1);

    // Versions that came with the table are removed, repeated ones included, so exactly one
    // remains as the first child. The root element takes ownership of the new one.
    while (auto* version = root.getChildByName ("IXML_VERSION"))
        root.removeChildElement (version, true);
    auto* version = new juce::XmlElement ("IXML_VERSION");
    version->addTextElement ("1.61");
    root.insertChildElement (version, 0);

    auto text = root.toString (juce::XmlElement::TextFormat().singleLine());

    QLIXML ixml;
    const auto utf8 = text.toStdString();
    // If the text cannot be parsed, the chunk is still written from the plain table, without the
    // attributes and user values.
    if (ixml.parse (utf8.data(), (int) utf8.size()))
    {
        for (auto& key : attributes.getAllKeys())
            ixml.setSteinbergAttribute (key, attributes[key]);

        // A given user table replaces the whole user section. Without one, or with an empty one,
        // whatever section the iXML table contained stays.
        if (users.size() > 0)
        {
            ixml.removeUserSection();
            for (auto& key : users.getAllKeys())
                ixml.setUserValue (key.toUpperCase(), users[key]);
        }

        auto edited = ixml.toXmlString();
        // An empty result keeps the earlier text. The declaration is added only where it is
        // missing, so it cannot appear twice.
        if (edited.isNotEmpty())
            text = edited.startsWith ("<?xml") ? edited
                                               : "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + edited;
    }

    // Set before the early returns, so that empty text gives the script no result at all instead
    // of a stale value.
    wrote = false;
    if (text.isEmpty())
        return nullptr;

    MetadataIO* writer = nullptr;
    if (auto* error = embedFetchWriter (L, writer, false))
        return error;

    writer->getChunks().set ("iXML", juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));
    lua_pushboolean (L, writer->writeStoredChunk ("iXML") ? 1 : 0);
    wrote = true;
    return nullptr;
}

int luaEmbedWriteIxml (lua_State* L)
{
    bool wrote = false;
    if (auto* error = embedWriteIxml (L, wrote))
        return embedRaise (L, error);
    return wrote ? 1 : 0;
}

const char* embedWriteAxml (lua_State* L)
{
    if (lua_gettop (L) != 1 || (lua_type (L, 1) != LUA_TSTRING && lua_type (L, 1) != LUA_TNUMBER))
        return embedInvalidParameters;

    MetadataIO* writer = nullptr;
    if (auto* error = embedFetchWriter (L, writer, false))
        return error;

    // A temporary record carries the one value to the chunk hook, which expects its input under
    // the key ISRC. A number is accepted and used as its text.
    auto record = boost::make_shared<QLCFDictionary>();
    record->setString (luaStringToText (L, 1), "ISRC");
    getMetadataChunkReaders()->writeAxml (record, writer->getChunks());
    lua_pushboolean (L, writer->writeStoredChunk ("axml") ? 1 : 0);
    return nullptr;
}

int luaEmbedWriteAxml (lua_State* L)
{
    if (auto* error = embedWriteAxml (L))
        return embedRaise (L, error);
    return 1;
}

//==============================================================================
// The readers.
const char* embedGetID3 (lua_State* L)
{
    MetadataIO* writer = nullptr;
    if (auto* error = embedFetchWriter (L, writer, false))
        return error;
    // Arguments are dropped, so the table made from the ID3 frames is the only result.
    lua_settop (L, 0);

    auto record = boost::make_shared<QLCFDictionary>();
    getMetadataChunkReaders()->readID3Frames (writer->getChunks(), record);
    record->pushToLua (L, true);
    return nullptr;
}

int luaEmbedGetID3 (lua_State* L)
{
    if (auto* error = embedGetID3 (L))
        return embedRaise (L, error);
    return 1;
}

const char* embedGetIxml (lua_State* L)
{
    MetadataIO* writer = nullptr;
    if (auto* error = embedFetchWriter (L, writer, false))
        return error;
    lua_settop (L, 0);
    // The table is pushed before anything is checked, so a missing, very short or unreadable chunk
    // gives an empty table and not nil.
    lua_newtable (L);

    if (auto block = writer->getChunks().get ("iXML"); block != nullptr && block->getSize() > 0)
    {
        const auto text = QLUTF8Text::toString (static_cast<const char*> (block->getData()), (int) block->getSize());
        // Text of ten characters or fewer is not handed to the parser.
        if (text.length() > 10)
            if (auto document = parseJuceXml (text))
                pushXmlChildrenAsLuaFields (L, *document);
    }
    return nullptr;
}

int luaEmbedGetIxml (lua_State* L)
{
    if (auto* error = embedGetIxml (L))
        return embedRaise (L, error);
    return 1;
}

const char* embedGetList (lua_State* L)
{
    MetadataIO* writer = nullptr;
    if (auto* error = embedFetchWriter (L, writer, false))
        return error;
    lua_settop (L, 0);
    lua_checkstack (L, 10);
    // Pushed first, so the early returns and breaks below still hand back a table, holding
    // whatever was read up to then.
    lua_newtable (L);

    auto block = writer->getChunks().get ("LISTINFO");
    if (block == nullptr || block->getSize() < 4 || std::memcmp (block->getData(), "INFO", 4) != 0)
        return nullptr;

    // Reads the block without copying it; the pointer in block keeps the data alive while the
    // stream uses it.
    juce::MemoryInputStream stream (*block, false);
    stream.skipNextBytes (4);

    for (;;)
    {
        char id[4] = {};
        // Four zero bytes are taken as padding after the last entry and end the list, as does an
        // id that is cut short.
        if (stream.read (id, 4) != 4 || (id[0] == 0 && id[1] == 0 && id[2] == 0 && id[3] == 0))
            break;
        if (stream.getNumBytesRemaining() < 4)
            break;
        const int size = stream.readInt();
        if (size <= 0)
            break;

        juce::MemoryBlock value;
        // Reads at most what is left, so a size that runs past the end gives a shorter value. The
        // bytes are passed on unchanged, closing zeros included, and for a repeated id the later
        // value replaces the earlier one.
        stream.readIntoMemoryBlock (value, size);
        lua_pushlstring (L, id, 4);
        lua_pushlstring (L, static_cast<const char*> (value.getData()), value.getSize());
        lua_rawset (L, -3);

        // Entries start at even positions: after an odd-sized value one padding byte is skipped,
        // or the next id would be read one byte off.
        if (stream.getPosition() % 2 != 0)
            stream.skipNextBytes (1);
    }
    return nullptr;
}

int luaEmbedGetList (lua_State* L)
{
    if (auto* error = embedGetList (L))
        return embedRaise (L, error);
    return 1;
}

//==============================================================================
// The helpers.
const char* embedFillUserTable (lua_State* L)
{
    // Arguments are counted from the end: the last is the list of keys, the one before it the
    // existing user table, and the third from the end the record with the values. Extra arguments
    // in front are ignored.
    const int count = lua_gettop (L);
    if (count < 3 || ! lua_istable (L, count))
        return embedInvalidParameters;

    juce::StringArray keys;
    lua_pushvalue (L, count);
    luaTableToStringArray (L, keys);
    lua_pop (L, 1);

    if (! lua_istable (L, count - 2))
        return embedInvalidParameters;

    QLCFDictionary result;
    // The existing table is optional; anything else in its place starts from an empty result.
    if (lua_istable (L, count - 1))
        result.addEntriesFrom (*embedRecordAt (L, count - 1));

    auto record = embedRecordAt (L, count - 2);
    // The arguments have been converted by now and nothing below reads them, so the stack can be
    // emptied before the full collection.
    lua_settop (L, 0);
    lua_gc (L, LUA_GCCOLLECT, 0);

    // Keys are looked up as given but stored in upper case. With the key "mood", a record holding
    // mood = "calm" sets MOOD to "calm"; a record without it removes an existing MOOD. Entries not
    // named in the list stay as they were.
    for (auto& key : keys)
    {
        if (record->hasKey (key))
            result.setString (record->getString (key), key.toUpperCase());
        else
            result.removeValue (key.toUpperCase());
    }

    result.pushToLua (L, true);
    return nullptr;
}

int luaEmbedFillUserTable (lua_State* L)
{
    if (auto* error = embedFillUserTable (L))
        return embedRaise (L, error);
    return 1;
}

// Each character of separator splits the text, except inside double quotes. Empty text gives no
// tokens, while "A,,B" keeps an empty one in the middle, so positions still match channels.
juce::StringArray embedTokens (const juce::String& text, const char* separator, bool trim)
{
    juce::StringArray tokens;
    tokens.addTokens (text, separator, "\"");
    if (trim)
        tokens.trim();
    return tokens;
}

// Adds one track table at the given key of the table on top of the stack. An interleave of 0 means
// that INTERLEAVE_INDEX is left out.
void embedPushTrack (lua_State* L, int key, int channel, int interleave, const juce::String& name)
{
    lua_newtable (L);
    lua_pushinteger (L, channel);
    lua_setfield (L, -2, "CHANNEL_INDEX");
    if (interleave > 0)
    {
        lua_pushinteger (L, interleave);
        lua_setfield (L, -2, "INTERLEAVE_INDEX");
    }
    lua_pushstring (L, name.toRawUTF8());
    lua_setfield (L, -2, "NAME");
    lua_rawseti (L, -2, key);
}

/** Results pushed: 0 (no result), or 1 (a table or nil). */
int embedEvaluateMonitorMatrix (lua_State* L)
{
    // Names the tracks from one of three sources, tried in order: the plain layout when the fourth
    // argument asks for it, a monitor matrix that changes the routing, and otherwise the iXML
    // layout. The flag and the records are read first, since the stack is emptied before results
    // are pushed.
    const int count = lua_gettop (L);
    const bool useLayout = count == 4 && lua_toboolean (L, 4) != 0;
    const auto record = embedRecordAt (L, 1);
    const auto fileTable = embedRecordAt (L, 2);
    const auto stems = embedRecordAt (L, 3);
    lua_settop (L, 0);

    const int totalStems = stems->getInt ("totalstems", 1);
    const int currentStem = stems->getInt ("currentstem", 1);

    // Applies only to a file that is not split into stems. Three channels with the layout "L, R"
    // give L, R and Track(3), because an index past the last token reads as an empty string.
    if (useLayout && totalStems == 1)
    {
        const int channels = fileTable->getInt ("Channels", 1);
        const auto tokens = embedTokens (record->getString ("ixmlTrackLayout"), ",", true);
        if (tokens.isEmpty())
            return 0;

        lua_newtable (L);
        for (int i = 1; i <= channels; ++i)
        {
            auto name = tokens[i - 1];
            if (name.isEmpty())
                name = "Track(" + juce::String (i) + ")";
            embedPushTrack (L, i, i, i, name);
        }
        return 1;
    }

    if (record->hasKey ("_monitormatrix") && ! record->isNull ("_monitormatrix"))
    {
        QLMonitorMatrixSettings matrix;
        matrix.fromXmlText (record->getString ("_monitormatrix"));

        // A matrix that leaves the channels as they are adds nothing, so such a record falls
        // through to the layout below.
        if (! matrix.isIdentity())
        {
            // A split file holds one channel, so it gets one entry whatever its Channels field
            // says.
            const int width = totalStems == 1 ? fileTable->getInt ("Channels", 1) : 1;
            const auto layout = record->getString ("ixmlTrackLayout");
            const auto tokens = layout.isNotEmpty() ? embedTokens (layout, ",", true)
                                                    : embedTokens (record->getString ("ChannelLayout"), "/", true);
            // Stems count from 1 and matrix channels from 0. If no leg is found the loop does not
            // run, and the script gets an empty table, not nil.
            const int leg = matrix.findLegForChannel (currentStem - 1);

            lua_newtable (L);
            for (int made = 0; leg >= 0 && made < width; ++made)
            {
                auto name = tokens[made + currentStem - 1];
                if (name.isEmpty())
                    name = "Track(" + juce::String (leg + 1) + ")";
                embedPushTrack (L, made + 1, made + 1, totalStems == 1 ? made + 1 : 0, name);
            }
            return 1;
        }
    }

    if (! record->hasKey ("ixmlTrackLayout"))
    {
        lua_pushnil (L);
        return 1;
    }

    const auto tokens = embedTokens (record->getString ("ixmlTrackLayout"), ",", false);
    const int width = totalStems == 1 ? fileTable->getInt ("Channels", 1) : 1;
    lua_newtable (L);
    // For stem 2 of 2 there is one entry with i = 1: the second token, CHANNEL_INDEX 2 and no
    // INTERLEAVE_INDEX. The name is cut before " (", so "Boom (1)" becomes Boom, and a position
    // without a token becomes Track.
    for (int entry = 1; entry <= width; ++entry)
    {
        const int i = currentStem - 2 + entry;
        const auto name = juce::isPositiveAndBelow (i, tokens.size())
                              ? tokens[i].upToFirstOccurrenceOf (" (", false, false) : juce::String ("Track");
        embedPushTrack (L, entry, i + 1, totalStems == 1 ? i + 1 : 0, name);
    }
    return 1;
}

int luaEmbedEvaluateMonitorMatrix (lua_State* L)
{
    return embedEvaluateMonitorMatrix (L);
}

int luaEmbedEvaluateIxmlTracks (lua_State* L)
{
    // Relies on three arguments: the record, the file table and the stem numbers. Like the matrix
    // function it returns nil when the record has no track layout.
    jassert (lua_gettop (L) == 3);
    const auto record = embedRecordAt (L, 1);
    const auto fileTable = embedRecordAt (L, 2);
    const auto stems = embedRecordAt (L, 3);
    lua_settop (L, 0);

    if (! record->hasKey ("ixmlTrackLayout"))
    {
        lua_pushnil (L);
        return 1;
    }

    const int totalStems = stems->getInt ("totalstems", 1);
    const auto tokens = embedTokens (record->getString ("ixmlTrackLayout"), ",", false);
    const int n = tokens.size();
    const int c = stems->getInt ("currentstem", 1);
    const int d = totalStems == 1 ? fileTable->getInt ("Channels", 1) : 1;

    lua_newtable (L);
    // Covers d channels from the current stem on. The keys start at the stem number for an unsplit
    // file and at 1 for a split one, so a split file's only entry is at key 1.
    for (int i = c - 1, key = (totalStems == 1 ? c : 1); i <= c + d - 2; ++i, ++key)
    {
        juce::String name ("Track");
        int channel = i + 1, interleave = i + 1;

        if (i >= 0 && i < n)
        {
            name = tokens[i];
            int number = 0;
            // The last parenthesis counts, so an earlier one in the name does no harm. Text that
            // is not a number gives 0, which leaves the defaults in place.
            if (name.lastIndexOfChar ('(') >= 0)
                number = name.fromLastOccurrenceOf ("(", false, false)
                             .upToFirstOccurrenceOf (")", false, false).trim().getIntValue();
            // With one channel the number in the name is the channel: stem 2 of "A (1),B (4)"
            // gives B with CHANNEL_INDEX 4. With several it is the place in the interleave,
            // limited to the token count, so 5 among 2 tokens becomes 2.
            if (number >= 1)
            {
                if (d == 1)
                    interleave = 0, channel = number;
                else
                    interleave = juce::jlimit (1, n, number);
            }
            name = name.upToFirstOccurrenceOf (" (", false, false);
        }

        lua_newtable (L);
        lua_pushinteger (L, channel);
        lua_setfield (L, -2, "CHANNEL_INDEX");
        lua_pushinteger (L, totalStems == 1 ? interleave : 1);
        lua_setfield (L, -2, "INTERLEAVE_INDEX");
        lua_pushstring (L, name.toRawUTF8());
        lua_setfield (L, -2, "NAME");
        lua_rawseti (L, -2, key);
    }
    return 1;
}

// Works out the time stamp of a transferred section, in samples at the destination's rate. The
// first argument describes the source and the second the destination.
const char* embedCalculateTimestamp (lua_State* L)
{
    if (lua_gettop (L) != 2)
        return embedInvalidParameters;

    const auto source = embedRecordAt (L, 1);
    const auto destination = embedRecordAt (L, 2);
    const double timeStamp = source->getDouble ("BWTimeStamp", 0.0);
    const double sourceRate = source->getDouble ("_XferSrcSR", 0.0);
    double result = timeStamp;

    // Both parts are added in seconds. A stamp of 48000 at 48000 Hz is 1 s; 480000 frames with an
    // in point of 0.25 start at 2.5 s, less a handle of 0.5 gives 2 s, and at 96000 Hz the result
    // is 288000. A handle longer than the lead-in counts as offset 0, and without a source rate
    // the stamp is returned unchanged.
    if (sourceRate > 0)
    {
        const double offset = std::max (0.0, source->getDouble ("_XferTotalFrames", 0.0) * source->getDouble ("_XferInPoint", 0.0)
                                                   / sourceRate - source->getDouble ("_XferHandleIn", 0.0));
        result = destination->getDouble ("SampleRate", 0.0) * (timeStamp / sourceRate + offset);
    }

    lua_pushnumber (L, result);
    return nullptr;
}

int luaEmbedCalculateTimestamp (lua_State* L)
{
    if (auto* error = embedCalculateTimestamp (L))
        return embedRaise (L, error);
    return 1;
}

const char* embedFindStems (lua_State* L, const char* path)
{
    const juce::File file (QLUTF8Text::toString (path));
    if (! file.existsAsFile())
        return "file not found";

    juce::StringArray paths, channels;
    // Fills both lists, and they are pushed in this order as the two results: first the paths,
    // then the channels. Finding nothing is raised as an error, so a script does not receive empty
    // tables.
    findSplitChannelSiblings (file, paths, channels);
    if (channels.isEmpty())
        return "No stems found";

    pushStringArrayAsLuaTable (L, paths);
    pushStringArrayAsLuaTable (L, channels);
    return nullptr;
}

int luaEmbedFindStems (lua_State* L)
{
    // The path is the last argument, whatever comes before it. luaL_checkstring may jump out, so
    // it runs before embedFindStems creates any C++ object.
    const char* path = luaL_checkstring (L, lua_gettop (L));
    if (auto* error = embedFindStems (L, path))
        return embedRaise (L, error);
    return 2;
}

int luaEmbedWriteComment (lua_State*)
{
    return 0;
}
}

//==============================================================================
int registerLuaEmbedSupport (lua_State* L)
{
    // Nonzero only when the metatable is new, so registering again keeps the one already there. It
    // is pushed in both cases, which the pop below balances, and it has to exist before
    // embedPushChunkWriter looks it up.
    if (luaL_newmetatable (L, embedThunkerMeta) != 0)
    {
        lua_pushcfunction (L, embedThunkerGC);
        lua_setfield (L, -2, "__gc");
    }
    lua_pop (L, 1);

    // The space belongs to the name, since chunk ids have four characters. This function needs a
    // binding as its upvalue, so it is not in the table below.
    embedPushChunkWriter (L, "ID3 ", [] (EmbedRecord record, KeyedMemoryBlock& chunks)
    {
        getMetadataChunkReaders()->writeID3Chunk (record, chunks);
    });
    lua_setglobal (L, "writeID3");

    static const luaL_Reg functions[] = {
        { "getBEXT",               luaEmbedGetBext },
        { "writeBEXT",             luaEmbedWriteBext },
        { "writeLIST",             luaEmbedWriteList },
        { "clearMARK",             luaEmbedClearMark },
        { "writeIXML",             luaEmbedWriteIxml },
        { "writeAXML",             luaEmbedWriteAxml },
        { "getID3",                luaEmbedGetID3 },
        { "fillUserTable",         luaEmbedFillUserTable },
        { "getIXML",               luaEmbedGetIxml },
        { "getLIST",               luaEmbedGetList },
        { "evaluateMonitorMatrix", luaEmbedEvaluateMonitorMatrix },
        { "evaluateIXMLTracks",    luaEmbedEvaluateIxmlTracks },
        { "calculateTimestamp",    luaEmbedCalculateTimestamp },
        { "findStems",             luaEmbedFindStems },
        { "writeComment",          luaEmbedWriteComment },
    };

    // The loop runs over the array's own length, so the table needs no closing null entry as
    // luaL_register would.
    for (auto& function : functions)
    {
        lua_pushcfunction (L, function.func);
        lua_setglobal (L, function.name);
    }
    return 1;
}

// Gives a state findStems alone, which works without MDWriter and the thunker metatable.
int registerFindStems (lua_State* L)
{
    lua_pushcfunction (L, luaEmbedFindStems);
    lua_setglobal (L, "findStems");
    return 1;
}
