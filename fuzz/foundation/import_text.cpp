// Delimited-text metadata exports (tab, comma or semicolon separated) read row by row.
#include "FuzzSupport.h"

#include "foundation/text/QLImportText.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    const qlfuzz::Split input (data, size);

    QLImportText importer (qlfuzz::text (input.bytes, input.length), input.selector & 1);
    for (int rows = 0; rows < 100000 && importer.getNextRow() != nullptr; ++rows)
    {
    }
    return 0;
}
