#include "search/filters/QLSearchRequest.h"

#include "platform/text/QLJSONReader.h"

namespace
{
// The merge's order of kind keys: a filter holding several is read as the first of them.
const char* const requestKindOrder[] = { "term", "facet", "field", "list", "listleg", "excludeartwork", "artwork",
                                         "faves", "tag", "mb", "advanced", "dur", "vector" };

void requestSetCached (juce::DynamicObject& request)
{
    // Nothing reads these two; they stay because the request's log line always carried them.
    request.setProperty ("cache", false);
    request.setProperty ("cachestamp", juce::Time::currentTimeMillis());
}

void requestSetIfAny (juce::DynamicObject& request, const char* key, const juce::Array<juce::var>& values)
{
    if (! values.isEmpty())
        request.setProperty (key, values);
}
}

juce::String QLSearchRequest::kindOf (const juce::var& filter)
{
    if (const auto* object = filter.getDynamicObject())
        for (const auto* key : requestKindOrder)
            if (object->hasProperty (key))
                return key;
    return {};
}

juce::var QLSearchRequest::build (const juce::var& filterList)
{
    const auto* filters = filterList.getArray();
    if (filters == nullptr || filters->isEmpty())
        return {};

    juce::DynamicObject::Ptr request (new juce::DynamicObject());
    juce::Array<juce::var> terms, facets, multitags, mb, artwork, excludeartwork;

    for (const auto& filter : *filters)
    {
        const auto kind = kindOf (filter);
        if (kind.isEmpty())
        {
            // A hand-edited saved search may hold anything; it adds no member.
            jassertfalse;
            continue;
        }

        const auto value = filter.getProperty (juce::Identifier (kind), {});

        // Arrays are appended as one element each (Array::add, never addArray), so a filter
        // whose value is itself an array stays one element of the member.
        if (kind == "term")                 terms.add (filter);
        else if (kind == "facet")           facets.add (filter);
        else if (kind == "field")           facets.add (filter);
        else if (kind == "list")            { request->setProperty ("pl", value); requestSetCached (*request); }
        else if (kind == "listleg")         { request->setProperty ("plleg", value); requestSetCached (*request); }
        else if (kind == "excludeartwork")  excludeartwork.add (value);
        else if (kind == "artwork")         artwork.add (value);
        else if (kind == "faves")           { request->setProperty ("faves", value); requestSetCached (*request); }
        else if (kind == "tag")             multitags.add (value);
        else if (kind == "mb")              mb.add (value);
        else if (kind == "advanced")        request->setProperty ("adv", value);
        else if (kind == "dur")             request->setProperty ("dur", value);
        else if (kind == "vector")          request->setProperty ("vec", filter);
    }

    requestSetIfAny (*request, "artwork", artwork);
    requestSetIfAny (*request, "excludeartwork", excludeartwork);
    requestSetIfAny (*request, "facets", facets);
    requestSetIfAny (*request, "terms", terms);
    requestSetIfAny (*request, "mb", mb);
    requestSetIfAny (*request, "multitags", multitags);
    return juce::var (request.get());
}

juce::String QLSearchRequest::logLine (const juce::var& request)
{
    return "Search:" + juce::JSON::toString (request);
}

juce::String QLSearchRequest::filtersToText (const juce::var& filterList)
{
    return juce::JSON::toString (filterList, true);
}

juce::var QLSearchRequest::filtersFromText (const juce::String& text)
{
    juce::var result;
    if (QLJSONReader::read (text, result, QLJSONReader::Escapes::frameworkWriter).failed())
        return {};
    return result;
}

juce::String QLSearchRequest::newUmid()
{
    // juce::Uuid is random with the version 4 and variant bits set; its text form is 32
    // lower-case hex digits without dashes.
    return juce::Uuid().toString();
}
