// The library order kept beside a library file: whatever the file holds gives either nothing or
// contents that encode to the same bytes again.
#include "FuzzSupport.h"

#include "database/sqlite_controller/library_order/QLLibraryOrderFile.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    QLLibraryOrderFile::Contents contents;

    if (! QLLibraryOrderFile::decode (data, size, contents))
        return 0;

    const auto again = QLLibraryOrderFile::encode (contents);

    // A prefix whose bytes are no UTF-8 comes back as other bytes; everything else is kept.
    if (contents.tablePrefix.toStdString().size() == (size_t) juce::ByteOrder::littleEndianInt (data + 12)
        && (again.getSize() != size || std::memcmp (again.getData(), data, size) != 0))
        __builtin_trap();

    return 0;
}
