/* A stand-in for the REX loop library, for the tests: the seven calls over a tiny synthetic loop
   file ("QLRX", then little-endian int32 channels, rate, slices, tempo, length, bit depth, per
   slice position, frames and a float level, then the creator name and free text, zero-ended).
   Each slice renders as its level on the first channel and minus its level on the second. */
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

static int32_t readInt (const char** p) { int32_t v; memcpy (&v, *p, 4); *p += 4; return v; }

int REXCreate (void** handle, const char* buffer, int32_t size)
{
    if (size < 28 || memcmp (buffer, "QLRX", 4) != 0)
        return 0;
    const char* p = buffer + 4;
    TestLoop* loop = calloc (1, sizeof (TestLoop));
    loop->channels = readInt (&p); loop->rate = readInt (&p); loop->slices = readInt (&p);
    loop->tempo = readInt (&p); loop->length = readInt (&p); loop->bits = readInt (&p);
    for (int i = 0; i < loop->slices && i < 64; ++i)
    {
        loop->slice[i].position = readInt (&p);
        loop->slice[i].frames = readInt (&p);
        memcpy (&loop->slice[i].level, p, 4); p += 4;
    }
    strncpy (loop->name, p, 255); p += strlen (p) + 1;
    strncpy (loop->freeText, p, 255);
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
    if (slice < 0 || slice >= l->slices)
        return 0;
    info->position = l->slice[slice].position;
    info->sampleLength = l->slice[slice].frames;
    return 1;
}

int REXSetOutputSampleRate (void* handle, int32_t rate) { ((TestLoop*) handle)->outputRate = rate; return 1; }

int REXRenderSlice (void* handle, int32_t slice, int32_t frames, float* outputs[2])
{
    TestLoop* l = handle;
    if (slice < 0 || slice >= l->slices)
        return 0;
    for (int i = 0; i < frames; ++i)
    {
        outputs[0][i] = l->slice[slice].level;
        if (outputs[1] != 0)
            outputs[1][i] = -l->slice[slice].level;
    }
    return 1;
}
