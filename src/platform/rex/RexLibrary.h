#pragma once

#include <cstdint>
#include <string>

/*  The REX loop library, loaded at run time. The program relies on seven calls and on their
    success code 1 only; this layer loads the shared library named by the setting (by default the
    library's own file name), resolves the calls and keeps one process-wide user count. With no
    library loaded every call fails and the status is 0, so loops simply read as empty. */

namespace qlrex
{
constexpr int kSuccess = 1;

using Handle = void*;

/** The loop information: nine values, in the library's order. */
struct Info
{
    int32_t channels = 0;
    int32_t sampleRate = 0;
    int32_t sliceCount = 0;
    int32_t tempo = 0;          // beats per minute x 1000
    int32_t originalTempo = 0;
    int32_t loopLength = 0;     // in the library's length units (256 per beat at 1000 tempo units)
    int32_t timeSignatureNumerator = 0;
    int32_t timeSignatureDenominator = 0;
    int32_t bitDepth = 0;
};

/** Five texts of 256 bytes: name, copyright, URL, e-mail, free text. */
struct CreatorInfo
{
    char name[256];
    char copyright[256];
    char url[256];
    char email[256];
    char freeText[256];
};

struct SliceInfo
{
    int32_t position = 0;       // in length units
    int32_t sampleLength = 0;   // in frames at the output rate
};

/** The calls as the library exports them. */
struct Calls
{
    int (*create) (Handle* handle, const char* buffer, int32_t size) = nullptr;
    int (*destroy) (Handle* handle) = nullptr;
    int (*getInfo) (Handle handle, int32_t infoSize, Info* info) = nullptr;
    int (*getCreatorInfo) (Handle handle, int32_t infoSize, CreatorInfo* info) = nullptr;
    int (*getSliceInfo) (Handle handle, int32_t slice, int32_t infoSize, SliceInfo* info) = nullptr;
    int (*setOutputSampleRate) (Handle handle, int32_t rate) = nullptr;
    int (*renderSlice) (Handle handle, int32_t slice, int32_t frames, float* outputs[2]) = nullptr;
};

/** The default library file name. */
const char* defaultLibraryName();
/** The library file to load when the first user acquires it; empty restores the default. */
void setLibraryPath (const std::string& path);
std::string getLibraryPath();

/** Counts a user; the first loads the library. Returns the status: 1 loaded, 0 not available. */
int acquire();
/** The last user unloads the library. */
void release();
/** The current status (0 without users). */
int status();

/** The resolved calls; all null while no library is loaded. Use them under lock(). */
const Calls& calls();
/** The one lock held around every call into the library. */
void lock();
void unlock();

/** Holds the library lock for a scope. */
struct ScopedLock
{
    ScopedLock()  { lock(); }
    ~ScopedLock() { unlock(); }
    ScopedLock (const ScopedLock&) = delete;
    ScopedLock& operator= (const ScopedLock&) = delete;
};
}
