// iXML chunks as broadcast-wave files carry them: parsed, read into a record, edited and written.
#include "FuzzSupport.h"

#include "foundation/formats/QLIXML.h"
#include "foundation/values/QLCFDictionary.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();

    QLIXML ixml;
    if (! ixml.parse (reinterpret_cast<const char*> (data), (int) size))
        return 0;

    ixml.toDictionary();
    ixml.getTrackList();
    ixml.getTrackLayout();
    ixml.getValue ("PROJECT");
    ixml.getValue ("TRACK_LIST/TRACK/NAME");
    ixml.setUserValue ("Description", "fuzz");
    ixml.setSteinbergAttribute ("MediaCategoryPost", "Ambience");
    ixml.toXmlString();
    ixml.removeUserSection();
    ixml.toXmlString();
    return 0;
}
