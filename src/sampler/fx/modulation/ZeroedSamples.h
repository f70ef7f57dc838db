#pragma once

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

/**
    Sample storage that starts at zero without writing it: a block of this size comes from the
    system as pages it zeroes when first touched, so a delay line of a unit that is never switched
    on takes neither time to clear nor memory. clear() zeroes it again, and costs nothing while
    nothing has been written since it was made or last cleared (markWritten() says something was).
*/
class ZeroedSamples
{
public:
    /** n zeroed samples in place of what was held; throws std::bad_alloc as a vector would. */
    void allocate (size_t n)
    {
        std::unique_ptr<float, Free> made (n > 0 ? static_cast<float*> (std::calloc (n, sizeof (float))) : nullptr);
        if (n > 0 && made == nullptr)
            throw std::bad_alloc();
        samples = std::move (made);
        count = n;
        written = false;
    }

    void clear() noexcept
    {
        if (written && count > 0)
            std::memset (samples.get(), 0, count * sizeof (float));
        written = false;
    }

    void markWritten() noexcept            { written = true; }

    float* data() noexcept                 { return samples.get(); }
    const float* data() const noexcept     { return samples.get(); }
    size_t size() const noexcept           { return count; }
    bool empty() const noexcept            { return count == 0; }

private:
    struct Free
    {
        void operator() (float* p) const noexcept  { std::free (p); }
    };

    std::unique_ptr<float, Free> samples;
    size_t count = 0;
    bool written = false;
};
