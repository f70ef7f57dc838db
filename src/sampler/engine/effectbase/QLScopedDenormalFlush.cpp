#include "sampler/engine/effectbase/QLScopedDenormalFlush.h"

#if defined (__SSE__) || defined (__x86_64__)
 #include <xmmintrin.h>
 #define QL_HAS_MXCSR 1
#else
 #define QL_HAS_MXCSR 0
#endif

uint32_t QLScopedDenormalFlush::getControlWord() noexcept
{
   #if QL_HAS_MXCSR
    return (uint32_t) _mm_getcsr();
   #else
    return 0;
   #endif
}

void QLScopedDenormalFlush::setControlWord (uint32_t word) noexcept
{
   #if QL_HAS_MXCSR
    _mm_setcsr (word);
   #else
    (void) word;
   #endif
}

QLScopedDenormalFlush::QLScopedDenormalFlush() noexcept : saved (getControlWord())
{
    setControlWord (saved | denormalControlMask);
}

QLScopedDenormalFlush::~QLScopedDenormalFlush() noexcept
{
    // Only the denormal bits go back: whatever the scope's work did to rounding or to the
    // exception flags (sticky status bits included) is kept.
    const uint32_t now = getControlWord();
    setControlWord ((now & ~denormalControlMask) | (saved & denormalControlMask));
}
