#pragma once

#include "QLJuce.h"

#include <memory>
#include <set>

class QLSpotFolder;
class QLTreeBase;

/**
    The files a spot list (or one folder of it) is written to and read from: an HTML page, tab
    separated text, a "SpottingList" XML document and the enciphered ".sxml" interchange file,
    which is the only one read back. Everything here works on trees and node snapshots, without a
    window: the view (QLTreeView) only adds the dialogs.
*/
namespace QLSpotListFormats
{
/** Fields the text and XML exports never write (any "_" field neither). */
bool isExcludedField (const juce::String& name);
/** The text export leaves out "comp" and "Lyrics" as well. */
bool isExcludedTextField (const juce::String& name);

/** "&" "\"" "<" ">" "'" as entities, in that order. */
juce::String escapeHtml (const juce::String& text);

/** The whole page of the folder (a snapshot built by spotFolderFromTree). */
juce::String htmlPage (const QLSpotFolder& folder);
/** The folder's tab separated text: a header line of the first item's fields, then one line of
    values per item (carriage returns between lines, none after the last). */
juce::String textExport (const juce::ValueTree& folder, const std::set<juce::String>& fields = {});
/** The "SpottingList" document of the folder, stamped with the local date and time given. */
std::unique_ptr<juce::XmlElement> spottingListDocument (const QLSpotFolder& folder, juce::Time now);
/** The folder as the legacy spot XML (the plain text of an ".sxml" file), without declaration. */
juce::String legacyXmlText (const QLSpotFolder& folder);

/** A number as the legacy XML writes it: at most 6 significant digits, no trailing zeros. */
juce::String formatNumber (double value);

/** The key the ".sxml" files of every installation share: the setting "sxmlKey", 8 characters
    by default. It only obscures the file; it protects nothing and is never logged. */
juce::String sxmlKeySetting();
/** The plain text as an ".sxml" file's text (base64 of the length-prefixed Blowfish block). */
juce::String encodeSxml (const juce::String& plainText, const juce::String& key = sxmlKeySetting());
/** The plain text of an ".sxml" file's text; empty when it does not decode or decipher, or when
    its length field is 0, not below the decoded size, or larger than maxSxmlSize. */
juce::String decodeSxml (const juce::String& fileText, const juce::String& key = sxmlKeySetting());
/** The largest plain text an ".sxml" file may announce. */
constexpr int maxSxmlSize = 64 * 1024 * 1024;

/** The document element of a decoded ".sxml" text; null when the text is empty or no well-formed
    XML (checked by libxml2 first: no entities, no DTD, no network). */
std::unique_ptr<juce::XmlElement> parseLegacyXml (const juce::String& text);

/** Imports a legacy "Folder" element as a new folder appended to the parent tree (the spot
    manager, listening, stores it): its spots become items with new mduuids and asset rows. A
    folder or spot without "SpotAttributes" shows the "Error" alert and is skipped; the rest is
    imported. A spot the spot list's file cannot take ends the import (the manager tells the
    user once); allStored, when given, is then false. The folder tree made, or an invalid tree
    when the element was skipped. */
juce::ValueTree importFolderElement (const juce::XmlElement& folderElement, juce::ValueTree parent, bool* allStored = nullptr);

/** Writes the text into the file through a temporary sibling renamed over it: the old file stays
    whole when anything fails, and the "Write Error" alert names the path. */
bool writeReplacing (const juce::File& target, const juce::String& text);
}
