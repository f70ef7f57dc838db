/* A stand-in for the REX loop library, for the tests: the seven calls over a tiny synthetic loop
   file ("QLRX", then little-endian int32 channels, rate, slices, tempo, length, bit depth, per
   slice position, frames and a float level, then the creator name and free text, zero-ended).
   Each slice renders as its level on the first channel and minus its level on the second. It
   never reads past the buffer it is given (missing values read as zero, texts end at its end) and
   keeps at most 64 slices, but reports the counts and sizes the file claims, as a library hands a
   file's values on: the fuzz target of the REX reader loads it too. */
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

typedef struct { int32_t position, frames; float level; } TestSlice;
typedef struct
{
    int32_t channels, rate, slices, tempo, length, bits;
    TestSlice slice[64];
    char name[256], freeText[256];
    int32_t outputRate;
} TestLoop;

typedef struct { int32_t channels, sampleRate, sliceCount, tempo, originalTempo, loopLength, num, den, bitDepth; } TestInfo;
typedef struct { char name[256], copyright[256], url[256], email[256], freeText[256]; } TestCreator;
typedef struct { int32_t position, sampleLength; } TestSliceInfo;

typedef struct { const char* p; const char* end; } TestReader;

static int32_t readInt (TestReader* r)
{
    int32_t v = 0;
    if (r->end - r->p >= 4)
    {
        memcpy (&v, r->p, 4);
        r->p += 4;
    }
    else
    {
        r->p = r->end;
    }
    return v;
}

static void readText (TestReader* r, char* out)
{
    size_t n = 0;
    while (r->p < r->end && *r->p != 0)
    {
        if (n < 255)
            out[n++] = *r->p;
        ++r->p;
    }
    out[n] = 0;
    if (r->p < r->end)
        ++r->p;
}

int REXCreate (void** handle, const char* buffer, int32_t size)
{
    if (size < 28 || memcmp (buffer, "QLRX", 4) != 0)
        return 0;
    TestReader r = { buffer + 4, buffer + size };
    TestLoop* loop = calloc (1, sizeof (TestLoop));
    loop->channels = readInt (&r); loop->rate = readInt (&r); loop->slices = readInt (&r);
    loop->tempo = readInt (&r); loop->length = readInt (&r); loop->bits = readInt (&r);
    for (int i = 0; i < loop->slices && i < 64; ++i)
    {
        loop->slice[i].position = readInt (&r);
        loop->slice[i].frames = readInt (&r);
        int32_t level = readInt (&r);
        memcpy (&loop->slice[i].level, &level, 4);
    }
    readText (&r, loop->name);
    readText (&r, loop->freeText);
    loop->outputRate = loop->rate;
    *handle = loop;
    return 1;
}

int REXDelete (void** handle) { free (*handle); *handle = 0; return 1; }

int REXGetInfo (void* handle, int32_t size, TestInfo* info)
{
    TestLoop* l = handle;
    (void) size;
    TestInfo i = { l->channels, l->rate, l->slices, l->tempo, l->tempo, l->length, 4, 4, l->bits };
    *info = i;
    return 1;
}

int REXGetCreatorInfo (void* handle, int32_t size, TestCreator* info)
{
    TestLoop* l = handle;
    (void) size;
    memset (info, 0, sizeof (*info));
    strcpy (info->name, l->name);
    strcpy (info->freeText, l->freeText);
    return 1;
}

int REXGetSliceInfo (void* handle, int32_t slice, int32_t size, TestSliceInfo* info)
{
    TestLoop* l = handle;
    (void) size;
    if (slice < 0 || slice >= l->slices || slice >= 64)
        return 0;
    info->position = l->slice[slice].position;
    info->sampleLength = l->slice[slice].frames;
    return 1;
}

int REXSetOutputSampleRate (void* handle, int32_t rate) { ((TestLoop*) handle)->outputRate = rate; return 1; }

int REXRenderSlice (void* handle, int32_t slice, int32_t frames, float* outputs[2])
{
    TestLoop* l = handle;
    if (slice < 0 || slice >= l->slices || slice >= 64)
        return 0;
    for (int i = 0; i < frames; ++i)
    {
        outputs[0][i] = l->slice[slice].level;
        if (outputs[1] != 0)
            outputs[1][i] = -l->slice[slice].level;
    }
    return 1;
}
