#pragma once

#include "QLJuce.h"

#include <map>
#include <memory>

/** The chunk store of one metadata reader: chunk bodies (without their 8-byte headers) by chunk
    key, in key order. Keys are case-sensitive ("ID3 " and "id3 " are two entries); LIST chunks are
    keyed "LIST" + list type ("LISTINFO", "LISTadtl").

    Format readers fill it from the file, the metadata parser reads and builds bodies in it, and
    writers write it back out. An empty block is never stored: setting one leaves an existing
    entry as it was. Owned by its MetadataIO and used by one thread at a time. */
class KeyedMemoryBlock
{
public:
    using Block = std::shared_ptr<juce::MemoryBlock>;

    KeyedMemoryBlock() = default;
    virtual ~KeyedMemoryBlock() = default;

    void set (const juce::String& key, Block block)
    {
        if (block != nullptr && block->getSize() > 0)
            blocks[key] = std::move (block);
    }

    void set (const juce::String& key, const juce::MemoryBlock& block)
    {
        if (block.getSize() > 0)
            blocks[key] = std::make_shared<juce::MemoryBlock> (block);
    }

    bool contains (const juce::String& key) const       { return blocks.count (key) != 0; }

    /** The stored body, shared; empty when there is none. */
    Block get (const juce::String& key) const
    {
        const auto found = blocks.find (key);
        return found != blocks.end() ? found->second : Block();
    }

    void remove (const juce::String& key)               { blocks.erase (key); }
    void clear()                                        { blocks.clear(); }
    bool isEmpty() const noexcept                       { return blocks.empty(); }
    int size() const noexcept                           { return (int) blocks.size(); }

    juce::StringArray getKeys() const
    {
        juce::StringArray keys;
        for (auto& entry : blocks)
            keys.add (entry.first);
        return keys;
    }

private:
    struct KeyOrder
    {
        bool operator() (const juce::String& a, const juce::String& b) const  { return a.compare (b) < 0; }
    };

    std::map<juce::String, Block, KeyOrder> blocks;
};
