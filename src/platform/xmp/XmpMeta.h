#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

/*  A small XMP data model of our own, over libxml2.

    It covers what the program's metadata writers need of an XMP toolkit: read an existing
    x:xmpmeta / rdf:RDF packet (keeping every property it does not touch), set simple properties,
    language alternatives (rdf:Alt) and ordered arrays (rdf:Seq) in the standard namespaces, write
    floats and ISO 8601 dates, and serialise the result inside the standard xpacket wrapper with
    padding. Every failure is raised as an XmpError; callers turn it into their own failure value.
*/
namespace xmp
{
struct XmpError : public std::runtime_error
{
    XmpError (int errorId, const std::string& message) : std::runtime_error (message), id (errorId) {}
    int id;
};

enum ErrorId
{
    badParam = 4,
    badSchema = 101,
    badXPath = 102,
    badXML = 201,
    badRDF = 202,
    badXMP = 203
};

/** Namespace URIs of the schemas the program writes. */
namespace ns
{
    constexpr const char* xmp   = "http://ns.adobe.com/xap/1.0/";
    constexpr const char* dc    = "http://purl.org/dc/elements/1.1/";
    constexpr const char* xmpDM = "http://ns.adobe.com/xmp/1.0/DynamicMedia/";
    constexpr const char* rdf   = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
    constexpr const char* x     = "adobe:ns:meta/";
}

/** The form of an array made by appendArrayItem: ordered (rdf:Seq), alternatives (rdf:Alt), else rdf:Bag. */
enum ArrayOptions
{
    arrayOrdered   = 0x200,
    arrayAlternate = 0x800
};

struct XmpDateTime
{
    int year = 0, month = 0, day = 0;
    int hour = 0, minute = 0, second = 0;
    int tzSign = 0;           // -1 west of UTC, 0 UTC, +1 east
    int tzHour = 0, tzMinute = 0;

    /** The local date and time now, with the machine's current zone offset. */
    static XmpDateTime now();
    std::string toIso8601() const;
};

/** Process-wide start-up of the XMP layer. Counted: every initialize() wants one terminate(). */
bool initialize();
void terminate();
int initializeCount();

/** One XMP packet: a document holding one x:xmpmeta element with one rdf:RDF element. */
class XmpMeta
{
public:
    XmpMeta();
    ~XmpMeta();
    XmpMeta (const XmpMeta&) = delete;
    XmpMeta& operator= (const XmpMeta&) = delete;

    /** Replaces the contents with a parsed packet (with or without xpacket wrapper). Throws on bad XML or RDF. */
    void parseFromBuffer (const char* data, size_t size);

    void setProperty (const char* schemaNS, const char* name, const std::string& value);
    void setPropertyFloat (const char* schemaNS, const char* name, double value);
    void setPropertyDate (const char* schemaNS, const char* name, const XmpDateTime& value);
    void setLocalizedText (const char* schemaNS, const char* name, const char* genericLang,
                           const char* specificLang, const std::string& value);
    void deleteProperty (const char* schemaNS, const char* name);
    /** Appends one item; the array is created with the given form when the property does not exist yet. */
    void appendArrayItem (const char* schemaNS, const char* arrayName, int arrayOptions, const std::string& value);

    bool getProperty (const char* schemaNS, const char* name, std::string& value) const;
    bool getLocalizedText (const char* schemaNS, const char* name, const char* lang, std::string& value) const;
    int countArrayItems (const char* schemaNS, const char* arrayName) const;
    /** 1-based, as XMP numbers array items. */
    bool getArrayItem (const char* schemaNS, const char* arrayName, int index, std::string& value) const;

    /** The whole packet: xpacket header, x:xmpmeta, padding and the writable trailer. */
    std::string serializeToBuffer() const;

private:
    struct Impl;
    Impl* impl;
};

/** The prefix an XMP writer uses for a registered namespace URI ("" when unknown). */
std::string prefixForNamespace (const std::string& uri);
}
