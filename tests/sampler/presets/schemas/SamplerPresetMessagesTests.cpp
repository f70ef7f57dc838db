/*
 * Checks how the preset messages go to and from bytes through QLProtoCodec. Messages are encoded
 * without the check for required fields, so a test can produce bytes the parser ought to refuse,
 * and extra fields are appended by hand as raw wire bytes. The bytes are then parsed back, and
 * either the verdict, the field values or a second encoding is compared. The cases cover required
 * fields, unknown fields, order, defaults and type names.
 */
#include "QLTestSupport.h"

#include "dsp.pb.h"
#include "dsp.ql.h"
#include "sampler.pb.h"
#include "sampler.ql.h"

#include "protocol/codec/QLProtoCodec.h"

#include <string>

namespace
{
// The partial form skips protobuf's required-field check, which lets the tests encode a message
// with its version or sample tree cleared.
std::string encode (const google::protobuf::MessageLite& message)
{
    return message.SerializePartialAsString();
}

// A varint field with a number no schema of ours declares.
std::string unknownVarint (int field, int value)
{
    std::string out;
    // The key is the field number shifted left by three with wire type 0, written seven bits at a
    // time, low group first, with the high bit set on all but the last byte. Field 200 gives 1600,
    // written as 0xC0 0x0C.
    for (unsigned key = (unsigned) field << 3; ; key >>= 7)
    {
        if (key < 0x80) { out += (char) key; break; }
        out += (char) ((key & 0x7f) | 0x80);
    }
    // The value goes out as a single byte, so it must lie between 0 and 127.
    out += (char) value;
    return out;
}

template <class Message>
bool parses (const std::string& bytes)
{
    Message message;
    return QLProtoCodec::parse (message, bytes.data(), bytes.size());
}
}

TEST (SamplerPresetMessages, AVersionAloneIsACompletePresetWithUnityGain)
{
    SamplerPreset preset;
    preset.set_version (1);
    const auto bytes = encode (preset);
    // 0x08 is field 1 as a varint and 0x01 its value, so no default is written out.
    EXPECT_EQ (bytes, std::string ("\x08\x01", 2));

    SamplerPreset read;
    ASSERT_TRUE (QLProtoCodec::parse (read, bytes.data(), bytes.size()));
    // An absent gain reads as 1.0 from the schema's default, while the has method still tells it
    // apart from a gain that was set.
    EXPECT_FALSE (read.has_output_gain());
    EXPECT_FLOAT_EQ (read.output_gain(), 1.0f);
    EXPECT_EQ (read.slots_size(), 0);
    EXPECT_FALSE (read.has_uuid());

    // The empty buffer lacks the required version.
    EXPECT_FALSE (parses<SamplerPreset> (std::string()));
}

TEST (SamplerPresetMessages, AMissingRequiredFieldAtAnyDepthFailsTheWholeMessage)
{
    SamplerContainer_SoundData sound;
    sound.set_sample_tree ("tree");

    SamplerContainer container;
    container.set_version (1);
    *container.add_sound_list() = sound;

    SamplerPreset preset;
    preset.set_version (1);
    *preset.add_slots() = container;
    ASSERT_TRUE (parses<SamplerPreset> (encode (preset)));

    // Each case clears one field on a fresh copy of a preset that was just shown to parse, so a
    // refusal can only come from that field.
    auto withoutSampleTree = preset;
    withoutSampleTree.mutable_slots (0)->mutable_sound_list (0)->clear_sample_tree();
    EXPECT_FALSE (parses<SamplerPreset> (encode (withoutSampleTree)));

    auto withoutContainerVersion = preset;
    withoutContainerVersion.mutable_slots (0)->clear_version();
    EXPECT_FALSE (parses<SamplerPreset> (encode (withoutContainerVersion)));

    SoundPreset soundPreset;
    soundPreset.set_version (1);
    EXPECT_FALSE (parses<SoundPreset> (encode (soundPreset)));   // no slot
    *soundPreset.mutable_slot() = container;
    EXPECT_TRUE (parses<SoundPreset> (encode (soundPreset)));
    soundPreset.clear_version();
    EXPECT_FALSE (parses<SoundPreset> (encode (soundPreset)));

    // Truncated bytes fail too.
    const auto whole = encode (preset);
    // The slot comes last in the bytes, so its length prefix now promises two bytes more than are
    // left.
    EXPECT_FALSE (parses<SamplerPreset> (whole.substr (0, whole.size() - 2)));
}

TEST (SamplerPresetMessages, UnknownFieldsAreDroppedAtEveryDepth)
{
    SamplerContainer_SoundData sound;
    sound.set_sample_tree ("tree");
    sound.set_audio_hash ("1f2e");
    const auto soundBytes = encode (sound) + unknownVarint (3, 7);

    SamplerContainer container;
    container.set_version (1);
    std::string containerBytes = encode (container) + unknownVarint (9, 1);
    containerBytes += (char) 0x52;   // field 10, length-delimited
    // One byte is enough for the length only while the nested message is shorter than 128 bytes;
    // here and for the container below it is far shorter.
    containerBytes += (char) soundBytes.size();
    containerBytes += soundBytes;

    SamplerPreset preset;
    preset.set_version (1);
    preset.set_uuid ("0123456789abcdef0123456789abcdef");
    std::string bytes = encode (preset) + unknownVarint (3, 4) + unknownVarint (200, 9);
    bytes += (char) 0x52;
    bytes += (char) containerBytes.size();
    bytes += containerBytes;

    SamplerPreset read;
    ASSERT_TRUE (QLProtoCodec::parse (read, bytes.data(), bytes.size()));
    ASSERT_EQ (read.slots_size(), 1);
    ASSERT_EQ (read.slots (0).sound_list_size(), 1);
    EXPECT_EQ (read.slots (0).sound_list (0).audio_hash(), "1f2e");

    SamplerPreset expected = preset;
    auto* expectedContainer = expected.add_slots();
    *expectedContainer = container;
    *expectedContainer->add_sound_list() = sound;
    // An unknown field that had been kept would be written out again by this encoding and make the
    // bytes differ, so equality shows that the extras are gone at all three levels.
    EXPECT_EQ (encode (read), encode (expected));
}

TEST (SamplerPresetMessages, RepeatedFieldsKeepTheirOrderAndDefaultsAreTheSchemas)
{
    SamplerPreset preset;
    preset.set_version (1);
    for (int i = 0; i < 3; ++i)
    {
        auto* slot = preset.add_slots();
        slot->set_version (1);
        slot->set_params_tree (std::to_string (i));
    }

    // Both temporary strings live until the end of the full expression, so the pointer stays valid
    // for the whole parse.
    const auto read = QLProtoCodec::parsed<SamplerPreset> (encode (preset).data(), encode (preset).size());
    ASSERT_TRUE (read.has_value());
    ASSERT_EQ (read->slots_size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (read->slots (i).params_tree(), std::to_string (i));

    const SamplerContainer container;
    // The getter gives 1 on a message where nothing was set. That default does not satisfy the
    // required check, as the cleared versions in the earlier test show.
    EXPECT_EQ (container.version(), 1);
    EXPECT_FALSE (container.trees_compressed());
    EXPECT_FALSE (container.audio_from_carrier());
    const SamplerContainer_SoundData sound;
    EXPECT_FALSE (sound.trees_compressed());
    EXPECT_EQ (SoundPreset().version(), 1);

    EXPECT_EQ (SamplerPreset().GetTypeName(), "SamplerPreset");
    EXPECT_EQ (SamplerContainer().GetTypeName(), "SamplerContainer");
    // The nested type is named with a dot in the schema, though its C++ class has an underscore.
    EXPECT_EQ (sound.GetTypeName(), "SamplerContainer.SoundData");
    EXPECT_EQ (SoundPreset().GetTypeName(), "SoundPreset");
}

TEST (SamplerPresetMessages, EffectMessagesNeedNoFieldAndRoundTrip)
{
    EffectPreset chain;
    EXPECT_TRUE (chain.IsInitialized());
    EXPECT_EQ (chain.version(), 1);
    EXPECT_EQ (EffectPreset().GetTypeName(), "EffectPreset");
    EXPECT_EQ (Effect().GetTypeName(), "Effect");

    auto* effect = chain.add_effects();
    effect->set_kind (3);
    // The explicit length keeps the leading zero byte; built from the literal alone, the string
    // would be empty.
    effect->set_state (std::string ("\0\1", 2));
    effect->set_bypassed (true);
    effect->set_parameters_json ("{}");

    const auto bytes = encode (chain) + unknownVarint (40, 2);
    EffectPreset read;
    ASSERT_TRUE (QLProtoCodec::parse (read, bytes.data(), bytes.size()));
    EXPECT_EQ (encode (read), encode (chain));
    ASSERT_EQ (read.effects_size(), 1);
    EXPECT_EQ (read.effects (0).state(), std::string ("\0\1", 2));
    EXPECT_TRUE (read.effects (0).bypassed());
}
