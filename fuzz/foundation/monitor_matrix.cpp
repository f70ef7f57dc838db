// A record's "_monitormatrix" text (a spotted or transferred sound's, a sampler slot's, a script's)
// read into the monitor-matrix settings (QLMonitorMatrixSettings::fromXmlText), asked what the
// conversion and the embed hooks ask (identity, the channels used, the leg of a channel) and
// written back: what it writes reads back to the same settings.
#include "FuzzSupport.h"

#include "foundation/audio/QLMonitorMatrixSettings.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    QLMonitorMatrixSettings matrix;
    matrix.fromXmlText (qlfuzz::text (data, size));

    matrix.isIdentity();
    for (int count : { 0, 2, 25, 64 })
    {
        matrix.countOutputChannels (count);
        matrix.getHighestUsedChannel (count);
    }
    for (int channel = 0; channel < 4; ++channel)
        matrix.findLegForChannel (channel);

    const auto written = matrix.toXmlText();
    QLMonitorMatrixSettings again;
    again.fromXmlText (written);
    if (again.toXmlText() != written || again.isIdentity() != matrix.isIdentity())
        __builtin_trap();

    qlfuzz::releasePooledStrings();
    return 0;
}
