// The date parsers: the shapes metadata and databases hold, and HTTP dates.
#include "FuzzSupport.h"

#include "foundation/values/QLCFDate.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    const auto text = qlfuzz::text (data, size);

    const auto date = QLCFDate::parse (text);
    if (date.isValid())
    {
        date.toTime (true);
        date.toTime (false);
        date.toUnixSeconds();
        date.format (false);
        date.format (true);
    }
    QLCFDate::fromHttpDate (text);
    return 0;
}
