#pragma once

#include "QLJuce.h"

class QLCFDictionary;

/** Rules for the structure that sound libraries encode in file names: known audio extensions,
    split multi-mono sets (one file per channel, told apart by a token such as .L/.R, .A1/.A2, or
    _1/_2 while cantarMode is on), CD-style volume/track/index names, and readable display names
    made from camel-case names. Extension lists are compared ignoring case. */

juce::StringArray knownAudioExtensions();
juce::StringArray mediaExtensions();
juce::StringArray channelNames();

juce::String nameWithoutKnownExtension (const juce::String& name);
bool hasKnownAudioExtension (const juce::File& file);

/** "DogBark_01.wav" gives "Dog Bark 01", "Door Slam.aif" gives "Door Slam": the words, with no
    blank at either end (splitting a capitalised last word apart leaves one after it). */
juce::String makeReadableName (const juce::String& text);

/** The members of the split set the file belongs to, in channel order, with their channel tokens.
    Returns the member count; a file that is no member of a set gives 1 and no channels.
    Touches the file system once per candidate: call it off the message thread. */
int findSplitChannelSiblings (const juce::File& file, juce::StringArray& outPaths, juce::StringArray& outChannels);

/** Splits a name into base, channel suffix (L, Ls, A2, or _2 while cantarMode is on) and known
    extension; outSuffix and outExtension are empty when there are none. */
void splitChannelSuffix (const juce::String& path, juce::String& outBase, juce::String& outSuffix, juce::String& outExtension);

/** Stores "Volume", "Track" and "Index" read from names such as CD12/7 or SFX001_05.2. */
void parseTrackAndIndexFromName (const juce::String& text, QLCFDictionary& record);

juce::String aChannelToken (const juce::File& file);
bool hasAChannelToken (const juce::File& file);
juce::File firstAChannelSibling (const juce::File& file);
bool firstAChannelSiblingExists (const juce::File& file);

juce::String knownAudioExtensionOf (const juce::String& path);
/** Whether two paths name one file as the file system sees it (the same device and inode: through
    links, or spelt in another letter case on a case-blind volume); false when either is missing. */
bool isSameFile (const juce::File& a, const juce::File& b);
bool isMediaFileOrURL (const juce::String& text);

/** Replaces only a three-character extension: changeExtension ("x.flac", "mp3") is "x.flac.mp3". */
juce::String changeExtension (const juce::String& name, const juce::String& newExtension);
juce::String extensionOf (const juce::String& name);
juce::String baseNameOf (const juce::String& path);
juce::String channelTokenOf (const juce::String& path);

juce::String posixParentPath (const juce::String& path);
juce::String posixFileName (const juce::String& path);
juce::String volumeNameOfPath (const juce::String& path);
juce::String pathWithinVolume (const juce::String& path);

juce::String stripControlCharacters (const juce::String& text);
juce::String csvQuoted (const juce::String& text);
