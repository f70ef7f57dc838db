/*
 * Checks that a reader of JUCE's binary ValueTree form accepts what the framework writes and turns
 * away malformed input by returning an invalid tree. The valid bytes come from JUCE's own writer,
 * so the tests compare the reader with the framework and not with a hand-made copy of its format.
 * Damaged inputs are written out byte by byte and go through both the checking call and the
 * reading call, which have to agree. Nesting limits, the zlib-compressed form and the stream
 * overload are tested against the same sample tree.
 */
#include "QLTestSupport.h"

#include "foundation/formats/QLValueTreeData.h"

#include <string>

namespace
{
std::string treeBytes (const juce::ValueTree& tree)
{
    // The bytes are copied with their explicit size, because the stream holds zero bytes that
    // would end a plain C string early.
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return std::string (static_cast<const char*> (out.getData()), out.getDataSize());
}

/** A sound's regions tree as the sampler writes it, with a value of every kind. */
juce::ValueTree regionsTree()
{
    juce::ValueTree regions ("regions");
    regions.setProperty ("rnd", false, nullptr);
    // The UTF-8 wrapper is needed because juce::String treats a bare char pointer as ASCII.
    regions.setProperty ("name", juce::String (juce::CharPointer_UTF8 ("caf\xc3\xa9")), nullptr);
    // The cast binds before the shift, so 1 << 40 is computed in 64 bits; the value does not fit
    // an int and needs a 64-bit property.
    regions.setProperty ("count", (juce::int64) 1 << 40, nullptr);
    regions.setProperty ("list", juce::Array<juce::var> { 1, "two", juce::Array<juce::var> { 3.5 } }, nullptr);
    regions.setProperty ("blob", juce::MemoryBlock ("\x01\x02\x03", 3), nullptr);
    // Only the first pair names its type: that is enough for the braced list to deduce its element
    // type, and the second pair converts to it.
    for (const auto& [in, out] : { std::pair<double, double> { 0.0, 0.25 }, { 0.5, 0.75 } })
    {
        juce::ValueTree region ("region");
        region.setProperty ("in", in, nullptr);
        region.setProperty ("out", out, nullptr);
        regions.appendChild (region, nullptr);
    }
    return regions;
}

// The root counts as a level, so nestedBytes (3) gives a root with a child and a grandchild.
std::string nestedBytes (int levels)
{
    juce::ValueTree root ("n");
    // ValueTree is a handle to shared data: moving this one down the chain leaves root pointing at
    // the top.
    auto at = root;
    for (int i = 1; i < levels; ++i)
    {
        juce::ValueTree child ("n");
        at.appendChild (child, nullptr);
        at = child;
    }
    return treeBytes (root);
}
}

TEST (QLValueTreeData, ReadsWhatTheFrameworkWritesAndRefusesEveryMalformedForm)
{
    const auto whole = treeBytes (regionsTree());

    struct Case { const char* name; std::string bytes; bool reads; };
    // Strings with embedded zeros are given with their length, since the constructor without one
    // would stop at the first zero. When a case is edited, the number behind it has to be edited
    // too.
    const Case cases[] = {
        { "written by the framework",     whole, true },
        { "bytes after the tree",         whole + "trailing", true },
        { "cut short",                    whole.substr (0, whole.size() - 1), false },
        { "empty",                        std::string(), false },
        { "empty type",                   std::string ("\0\0\0", 3), false },
        // Found by fuzzing a sound's stored state: a child count of 824,180,736 in 14 bytes (the
        // framework reserves room for all of them), and a type that is not UTF-8 followed by a
        // property count of 13,574,188 (read one empty string at a time, past the end).
        { "child count past the data",    std::string ("1p1\x01\0\0\x04\0\0\x20\x31\x01p", 13), false },
        { "type not UTF-8",               std::string ("\xe3\xcf\xd3\x19\x31\0\x03\x2c\x20\xcf]", 11), false },
        { "property count past the data", std::string ("t\0\x02\xff\x7f", 5), false },
        { "negative property count",      std::string ("t\0\x81\x05", 4), true },    // the framework stops there
        { "count of five bytes",          std::string ("t\0\x05\x01\0\0\0\0\0", 9), false },
        { "count beyond int",             std::string ("t\0\x04\0\0\0\x80\0", 8), false },
        { "empty property name",          std::string ("t\0\x01\x01\0\0", 6), false },
        { "string value not UTF-8",       std::string ("t\0\x01\x01p\0\x01\x03\x05\xc0\xaf\0", 12), false },
        { "string value past the data",   std::string ("t\0\x01\x01p\0\x01\x10\x05" "ab", 11), false },
        { "binary value past the data",   std::string ("t\0\x01\x01p\0\x04\xff\xff\xff\x7f\x08", 12), false },
        { "array count past the data",    std::string ("t\0\x01\x01p\0\x01\x02\x07\x04\xff\xff\xff\x7f", 14), false },
        { "int value cut short",          std::string ("t\0\x01\x01p\0\x01\x05\x01\x01\x02", 11), false },
        // Found by fuzzing: a name twice, both values empty binary ones, which the framework's
        // reader compared through memcmp of null pointers.
        { "repeated property name",       std::string ("t\0\x01\x02p\0\x01\x01\x08p\0\x01\x01\x08\0", 15), false },
        { "undefined value",              std::string ("t\0\x01\x01p\0\x01\x01\x09\0", 10), true },
    };

    for (const auto& c : cases)
    {
        // The check and the read are asserted separately for each case, so a form that one accepts
        // and the other refuses shows up under its name.
        EXPECT_EQ (QLValueTreeData::holdsTree (c.bytes.data(), c.bytes.size()), c.reads) << c.name;
        const auto tree = QLValueTreeData::read (c.bytes.data(), c.bytes.size());
        EXPECT_EQ (tree.isValid(), c.reads) << c.name;
    }

    const auto read = QLValueTreeData::read (whole.data(), whole.size());
    // Equivalence compares types, properties and children all the way down, which covers the
    // nested array and the binary value as well.
    EXPECT_TRUE (read.isEquivalentTo (regionsTree()));
    EXPECT_EQ (read.getChild (1)["out"], juce::var (0.75));
    EXPECT_EQ (read["name"].toString(), juce::String (juce::CharPointer_UTF8 ("caf\xc3\xa9")));
}

TEST (QLValueTreeData, NestingIsLimitedAndTheZlibFormReadsTheSame)
{
    // The limit counts levels below the root: a root with maxDepth levels under it reads, and one
    // level more is refused.
    const auto deepest = nestedBytes (QLValueTreeData::maxDepth + 1);
    EXPECT_TRUE (QLValueTreeData::read (deepest.data(), deepest.size()).isValid());
    const auto tooDeep = nestedBytes (QLValueTreeData::maxDepth + 2);
    EXPECT_FALSE (QLValueTreeData::read (tooDeep.data(), tooDeep.size()).isValid());

    // As the slot writer stores trees: JUCE's zlib-format compressor, window bits 0.
    juce::MemoryOutputStream packed;
    {
        // The inner scope matters: the compressor writes its last block when it is destroyed, so
        // packed is complete only after the closing brace.
        juce::GZIPCompressorOutputStream zipped (packed, 5, 0);
        regionsTree().writeToStream (zipped);
    }
    EXPECT_TRUE (QLValueTreeData::readZlib (packed.getData(), packed.getDataSize()).isEquivalentTo (regionsTree()));
    EXPECT_FALSE (QLValueTreeData::readZlib ("not zlib", 8).isValid());

    const auto whole = treeBytes (regionsTree());
    // The false keeps the stream from copying the data, so whole has to outlive it.
    juce::MemoryInputStream stream (whole.data(), whole.size(), false);
    EXPECT_TRUE (QLValueTreeData::read (stream).isEquivalentTo (regionsTree()));
}
