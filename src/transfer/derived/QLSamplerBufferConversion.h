#pragma once

/**
    The sampler loader's buffer converter: a "memory" conversion of one source through the
    conversion engine, with the loader's progress function as its progress callback and the
    loader's rack as its plug-in chain. The sampler engine stands below the transfer libraries, so
    this installs itself into the loader at start-up (JUCETrellis, and the tests that load).
*/
namespace QLSamplerBufferConversion
{
    void install();
}
