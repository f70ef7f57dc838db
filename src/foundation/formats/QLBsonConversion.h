#pragma once

#include "QLJuce.h"
#include "platform/cflite/CFLite.h"

#include <memory>

struct _bson_t;
typedef struct _bson_t bson_t;

class QLCFArray;
class QLCFDictionary;

/*  Records to and from BSON (libbson), the compact binary form the plug-in bridge, the preset
    stores and the category lookup service exchange. Only the value kinds records use are mapped;
    anything else is skipped with a log line. Every result is new and owned by the caller, and
    null always means "no data": readers never hand back an empty container. */

struct QLBsonDeleter { void operator() (bson_t* document) const; };
using QLBsonDocument = std::unique_ptr<bson_t, QLBsonDeleter>;

std::unique_ptr<QLCFDictionary> dictionaryFromBson (const bson_t& document);
std::unique_ptr<QLCFArray> arrayFromBson (const bson_t& document);
std::unique_ptr<QLCFDictionary> dictionaryFromBsonBytes (const void* bytes, size_t length);
std::unique_ptr<QLCFDictionary> dictionaryFromBsonBlock (const juce::MemoryBlock* block);
std::unique_ptr<QLCFArray> bsonToCFArray (const void* bytes, size_t length);

QLBsonDocument dictionaryToBson (CFDictionaryRef dictionary);
QLBsonDocument arrayToBson (CFArrayRef array);
void appendBsonValue (bson_t& document, const juce::String& key, CFTypeRef value);

std::unique_ptr<juce::MemoryBlock> cfArrayToBson (const QLCFArray& array);
std::unique_ptr<juce::MemoryBlock> cfDictionaryToBson (const QLCFDictionary& dictionary);
std::unique_ptr<juce::MemoryBlock> cfDictionaryToGzippedBson (const QLCFDictionary& dictionary);
std::unique_ptr<QLCFDictionary> dictionaryFromGzippedBson (const void* bytes, size_t length);
std::unique_ptr<QLCFDictionary> dictionaryFromGzippedBsonBlock (const juce::MemoryBlock* block);
