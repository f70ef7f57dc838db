/*
 * Checks that a scope object turns on denormal flushing in the floating-point control word and
 * puts back the bits it found, also when nested or left by an exception. ControlWordRestorer first
 * sets a known state, so the results don't depend on the thread's earlier settings.
 */
#include "../../SamplerTestSupport.h"

#include "sampler/engine/effectbase/QLScopedDenormalFlush.h"

#include <cfenv>
#include <stdexcept>

namespace
{
constexpr uint32_t denormalBits = QLScopedDenormalFlush::denormalControlMask;

bool flushing()
{
    return (QLScopedDenormalFlush::getControlWord() & denormalBits) == denormalBits;
}

/** Sets the thread's denormal bits for the test and puts the whole word back afterwards. */
struct ControlWordRestorer
{
    explicit ControlWordRestorer (bool flush) : saved (QLScopedDenormalFlush::getControlWord())
    {
        QLScopedDenormalFlush::setControlWord (flush ? (saved | denormalBits) : (saved & ~denormalBits));
    }
    ~ControlWordRestorer()  { QLScopedDenormalFlush::setControlWord (saved); }
    uint32_t saved;
};

// Volatile keeps the product from being computed at compile time, where the control word has no
// say. 1e-30 * 1e-10 = 1e-40 lies below the smallest normal float, about 1.18e-38.
float tinyProduct (volatile float a, volatile float b)  { return a * b; }
}

TEST (QLScopedDenormalFlush, FlushesInsideAndRestoresWhatItFound)
{
    for (bool before : { false, true })
    {
        ControlWordRestorer restorer (before);
        {
            const QLScopedDenormalFlush scope;
            EXPECT_TRUE (flushing());
            EXPECT_EQ (tinyProduct (1.0e-30f, 1.0e-10f), 0.0f);
            {
                const QLScopedDenormalFlush nested;
                EXPECT_TRUE (flushing());
            }
            // The inner scope found flushing on, so its end must leave it on.
            EXPECT_TRUE (flushing());
        }
        EXPECT_EQ (flushing(), before);
        if (! before)
        {
            EXPECT_NE (tinyProduct (1.0e-30f, 1.0e-10f), 0.0f);
        }
    }
}

TEST (QLScopedDenormalFlush, AnExceptionLeavingTheScopeRestoresTheDenormalControl)
{
    ControlWordRestorer restorer (false);
    try
    {
        const QLScopedDenormalFlush scope;
        throw std::runtime_error ("unit failed");
    }
    catch (const std::runtime_error&) {}
    EXPECT_FALSE (flushing());
}

TEST (QLScopedDenormalFlush, RoundingModeIsUntouched)
{
    ControlWordRestorer restorer (false);
    ASSERT_EQ (std::fesetround (FE_UPWARD), 0);
    {
        const QLScopedDenormalFlush scope;
        EXPECT_EQ (std::fegetround(), FE_UPWARD);
    }
    EXPECT_EQ (std::fegetround(), FE_UPWARD);
    // Put back before the comparison, because the saved word dates from before FE_UPWARD was set.
    std::fesetround (FE_TONEAREST);
    EXPECT_EQ (QLScopedDenormalFlush::getControlWord() & ~denormalBits & ~0x3fu, restorer.saved & ~denormalBits & ~0x3fu);
}
