// The library order kept beside a library file: whatever the file holds gives either nothing or
// contents that are read back the same once written again.
#include "FuzzSupport.h"

#include "database/sqlite_controller/library_order/QLLibraryOrderFile.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    QLLibraryOrderFile::Contents contents;

    if (! QLLibraryOrderFile::decode (data, size, contents))
        return 0;

    const auto again = QLLibraryOrderFile::encode (contents);
    QLLibraryOrderFile::Contents reread;

    if (! QLLibraryOrderFile::decode (again.getData(), again.getSize(), reread) || reread.tablePrefix != contents.tablePrefix
        || reread.state != contents.state || reread.ids != contents.ids)
        __builtin_trap();

    return 0;
}
