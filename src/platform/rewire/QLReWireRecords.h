#pragma once

#include <cstdint>

/**
    The records a ReWire host and device pass through the device API, in layouts of our own: the
    SDK's own headers are proprietary and not available here, so these carry the fields the
    device reads and writes, in the order the device API names them. A host built against these
    declarations (our stand-in hosts in the tests) talks to the device library; the real SDK's
    records would map onto them field by field.
*/
namespace qlrewire
{
constexpr int maxAudioChannels = 256;
constexpr int maxEventBuses = 256;
constexpr int maxEventChannels = 16;
constexpr int nameSlotBytes = 32;
constexpr int channelBitWords = maxAudioChannels / 32;

inline bool isBitSet (const std::uint32_t* words, int bit)  { return (words[bit >> 5] >> (bit & 31)) & 1u; }
inline void setBit (std::uint32_t* words, int bit)          { words[bit >> 5] |= 1u << (bit & 31); }

struct OpenDeviceInfo
{
    std::int32_t structSize;
    std::int32_t reserved;
    std::int32_t sampleRate;     // the third 32-bit field: the host's rate at open
    std::int32_t maxBufferSize;
};

struct AudioInfo
{
    std::int32_t structSize;
    std::int32_t sampleRate;     // the second 32-bit field
    std::int32_t maxBufferSize;
};

struct DeviceInfo
{
    std::int32_t structSize;
    char name[nameSlotBytes];
    std::int32_t version;
    std::int32_t channelCount;
    char channelNames[maxAudioChannels][nameSlotBytes];
    std::uint32_t usedChannelBits[channelBitWords];
    std::uint32_t stereoPairBits[channelBitWords / 2];
    std::int32_t afterStereoPairs;   // the 32-bit field after the stereo-pair bits
};

struct EventInfo
{
    std::int32_t structSize;
    std::uint32_t usedBusBits[maxEventBuses / 32];
};

struct EventBusInfo
{
    std::int32_t structSize;
    std::uint32_t usedChannelBits[1];
    char name[nameSlotBytes];
};

struct EventTarget
{
    std::uint16_t bus;
    std::uint16_t channel;
};

struct EventChannelInfo
{
    std::int32_t structSize;
    char name[nameSlotBytes];
    std::uint32_t usedNoteBits[128 / 32];
    std::uint32_t usedControllerBits[128 / 32];
};

struct EventControllerInfo
{
    std::int32_t structSize;
    std::int32_t used;
    std::int32_t minValue;
    std::int32_t maxValue;
    char name[nameSlotBytes];
};

struct EventNoteInfo
{
    std::int32_t structSize;
    std::int32_t used;
    char name[nameSlotBytes];
};

/** What the host hands the device for one block: the channels it wants, one float buffer per
    channel and the frames to render. */
struct DriveAudioInput
{
    std::int32_t structSize;
    std::uint32_t requestedChannelBits[channelBitWords];
    float* audioBuffers[maxAudioChannels];
    std::uint32_t framesToRender;
};

/** What the device answers: the channels it served. */
struct DriveAudioOutput
{
    std::int32_t structSize;
    std::uint32_t servedChannelBits[channelBitWords];
};
}
