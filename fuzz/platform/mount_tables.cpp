// Mount tables as /proc/self/mountinfo gives them, read by the volume table (parseMountInfo and
// its unescaping) and by the file-system roots (fromMountInfo without the volume look-ups, which
// ask the system about the mounts the text names).
#include "FuzzSupport.h"

#include "platform/volumes/QLFileSystemRoots.h"
#include "platform/volumes/QLVolumeTable.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const std::string text (reinterpret_cast<const char*> (data), size);
    for (const auto& entry : QLVolumeTable::parseMountInfo (text))
        QLVolumeTable::isPortableMountPoint (entry.mountPoint);
    QLFileSystemRoots::fromMountInfo (text, false);
    QLVolumeTable::unescapeHex (text);
    QLVolumeTable::serialFromUuid (text);
    return 0;
}
