// The scan crash marker ("qlscanner", in the user's runtime folder) as the application controller
// reads it when a library opens (QLScanCrashMarker::read and readFilesBeingRead: a regular file
// within its bound, the library's id up to the first zero byte, then the paths being read, one a
// line). Whatever the marker holds, what is read from it written again as a marker reads back the
// same.
#include "FuzzSupport.h"

#include "scanning/scanstate/QLScanCrashMarker.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    qlfuzz::silenceLogging();
    // The marker lives in the runtime folder when that is a folder of the user's.
    ::setenv ("XDG_RUNTIME_DIR", qlfuzz::scratchFolder ("scan_crash_marker").getFullPathName().toRawUTF8(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    qlfuzz::scratchFile ("scan_crash_marker", "qlscanner", data, size);

    const auto text = QLScanCrashMarker::read();
    const auto files = QLScanCrashMarker::readFilesBeingRead();
    if (! QLScanCrashMarker::write (text, files))
        return 0;
    if (QLScanCrashMarker::read() != text || QLScanCrashMarker::readFilesBeingRead() != files)
        __builtin_trap();
    return 0;
}
