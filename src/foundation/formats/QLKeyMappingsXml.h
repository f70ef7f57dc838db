#pragma once

#include "QLJuce.h"

/** The largest key-mapping document restored: far above every key press of every command of a
    command manager (a file lists each one, defaults included, a few hundred in all). */
constexpr int maxKeyMappings = 4096;

/** Restores the mapping set from its XML form (KeyPressMappingSet::createXml), as the program
    keeps it in files the user may edit or damage. The framework adds each mapping after looking
    for its key among every mapping made so far, so the work grows with the square of the
    document's entries: a document of more than maxKeyMappings entries is refused whole and the
    mappings stay as they were. False when refused or when the framework does not take it. */
bool restoreKeyMappings (juce::KeyPressMappingSet& mappings, const juce::XmlElement& xml);
