#pragma once

#include "QLJuce.h"

/** The key of .mden exports (a delimited-text export another tool compressed and enciphered):
    the preference "mdenKey", "vemtrollix" unless configured otherwise. It only obscures the file
    format; it protects no secret of the user's. */
juce::String mdenKeySetting();

/** The export text of an .mden file, or "" when any step fails. The file is one Blowfish
    length-prefixed block holding a record in XML element form whose "text" is the zlib-compressed
    export and "text_size" its inflated length. */
juce::String decodeMdenText (const juce::MemoryBlock& fileBytes, const juce::String& key = mdenKeySetting());
