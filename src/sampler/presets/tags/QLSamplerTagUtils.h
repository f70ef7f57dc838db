#pragma once

#include "QLJuce.h"

#include <memory>

/**
    Reading and writing the tags a preset file carries inside its SamplerPreset message, so that
    tags travel with the files and the tag index can be rebuilt from the library folder alone:
    field 11 holds the tags as JSON text of an object (property = tag type, value = tag name),
    field 12 the preset's uuid (32 lower-case hex digits). Writing changes those two fields only
    and keeps every other field of the message.

    A ".fe88" patch is the message's bytes; a ".ferrite" preset keeps them in its preset row
    "Test Preset" (QLFerriteDatabase). Extensions are compared without case, as the scanner and
    the browser do. A void tag object means no tags. Stateless; any thread.
*/
namespace QLSamplerTagUtils
{
/** The tags of serialised SamplerPreset bytes, or void (unparsable bytes, or no tags). uuid is
    set to the message's uuid when it carries tags, else emptied. */
juce::var readTagsFromPresetData (const void* data, size_t size, juce::String& uuid);

/** The bytes re-serialised with the tags (void removes them) and a uuid (kept, or made when the
    message has none), which is handed back in uuid; null when the bytes do not parse (uuid is
    then untouched) or cannot be written. */
std::unique_ptr<juce::MemoryBlock> writeTagsIntoPresetData (const void* data, size_t size, const juce::var& tags, juce::String& uuid);

/** The tags stored in a preset file, or void (a missing file, another kind of file, a
    ".ferrite" without its preset row, or a preset without tags). */
juce::var readTagsFromPresetFile (const juce::File& file, juce::String& uuid);

/** Stores the tags in the preset file. uuid receives the preset's uuid when the file was
    written and stays as the caller passed it (empty) when nothing could be written: a ".fe88" is
    written to a fresh temporary file beside it first and replaced only once that is complete. */
void writeTagsToPresetFile (const juce::File& file, const juce::var& tags, juce::String& uuid);

enum class PresetKind { none, patch, preset };
/** ".fe88" is a patch, ".ferrite" a preset, case ignored. */
PresetKind kindOf (const juce::File& file);
}
