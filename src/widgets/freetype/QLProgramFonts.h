#pragma once

#include "QLJuce.h"

/** The font files the program carries as its own data, loaded once and kept for the whole run
    (the font registry keeps pointers into them).

    "OneSlot", the narrow face of the overview timeline's labels, is stood in for by DejaVu Sans
    from the system's fonts (Debian's fonts-dejavu-core); the tiny pixel face "Volter (Goldfish)"
    (record button, clip indicators, small panel labels, drawn at size 9) by the compiled-in
    stand-in of QLEmbeddedFonts (Noto Mono renamed). Each is registered under the program's own family and style names, so
    callers ask for them by those names as everywhere else. */
namespace QLProgramFonts
{
constexpr const char* oneSlotFamily = "OneSlot";
constexpr const char* oneSlotStyle = "Regular";
constexpr const char* tinyFamily = "Volter (Goldfish)";
constexpr const char* tinyStyle = "Regular";

/** The OneSlot font file's bytes; an empty block when the file is missing. */
const juce::MemoryBlock& oneSlotFontData();

/** Registers OneSlot with QLFreeType; false when its data is missing or is no font. */
bool registerOneSlot();

/** The tiny pixel face's font file bytes; an empty block when the file is missing. */
const juce::MemoryBlock& tinyFontData();

/** Registers the tiny pixel face with QLFreeType; false when its data is missing or no font. */
bool registerTinyFont();

/** The outline of the text in the tiny pixel face at size 9, laid out from (x, y) (the small
    switch labels keep it as a path). In JUCE's default font when the face is not registered
    (also reported by assertion), so that a label never goes blank. */
juce::Path tinyTextOutline (const juce::String& text, float x, float y);

/** The heading typeface (the workflow window's "ACTIONS" label and the empty lane's help text)
    at the given height. Its TrueType data is compiled into the program (DejaVu Sans Bold from
    Debian's fonts-dejavu-core, embedded at build time), so it never depends on installed fonts. */
juce::Font headingFont (float height);
}
