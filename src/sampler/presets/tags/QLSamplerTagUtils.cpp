#include "sampler/presets/tags/QLSamplerTagUtils.h"

#include "platform/files/FileReplacement.h"
#include "platform/text/QLJSONReader.h"
#include "platform/text/QLUTF8Text.h"
#include "protocol/codec/QLProtoCodec.h"
#include "sampler/presets/store/QLFerriteDatabase.h"
#include "sampler.pb.h"
#include "sampler.ql.h"

#include <boost/make_shared.hpp>

namespace
{
/** A text field of the message: proto2 does not check that its bytes are UTF-8. */
juce::String tagUtilsText (const std::string& text)
{
    return QLUTF8Text::toString (text.data(), (int) text.size());
}

/** Writes the bytes over the preset, whole or not at all: false, with the preset untouched, when
    any step fails. */
bool tagUtilsReplaceFile (const juce::File& file, const juce::MemoryBlock& bytes)
{
    const auto written = writeFileWhole (file, [&bytes] (juce::OutputStream& out) { return out.write (bytes.getData(), bytes.getSize()); });
    if (written.failed())
        juce::Logger::writeToLog (written.getErrorMessage());
    return written.wasOk();
}
}

QLSamplerTagUtils::PresetKind QLSamplerTagUtils::kindOf (const juce::File& file)
{
    const auto extension = file.getFileExtension();
    if (extension.equalsIgnoreCase (".fe88"))
        return PresetKind::patch;
    if (extension.equalsIgnoreCase (".ferrite"))
        return PresetKind::preset;
    return PresetKind::none;
}

juce::var QLSamplerTagUtils::readTagsFromPresetData (const void* data, size_t size, juce::String& uuid)
{
    uuid = {};

    SamplerPreset preset;
    if (data == nullptr || ! QLProtoCodec::parse (preset, data, size) || ! preset.has_tags_json())
        return {};

    // A preset with tags always carries its uuid.
    jassert (preset.has_uuid());

    uuid = tagUtilsText (preset.uuid());

    return QLJSONReader::read (tagUtilsText (preset.tags_json()), QLJSONReader::Escapes::frameworkWriter);
}

std::unique_ptr<juce::MemoryBlock> QLSamplerTagUtils::writeTagsIntoPresetData (const void* data, size_t size,
                                                                               const juce::var& tags, juce::String& uuid)
{
    // Through the codec, which drops the bytes of fields this schema does not know: they are not
    // written back.
    SamplerPreset preset;
    if (data == nullptr || ! QLProtoCodec::parse (preset, data, size))
        return {};

    // A uuid whose bytes read as no text (a zero byte first) is as good as none: the browser takes
    // an empty uuid for a failed write.
    if (! preset.has_uuid() || tagUtilsText (preset.uuid()).isEmpty())
        preset.set_uuid (juce::Uuid().toString().toStdString());

    uuid = tagUtilsText (preset.uuid());

    if (tags.isVoid())
        preset.clear_tags_json();
    else
        preset.set_tags_json (juce::JSON::toString (tags, false).toStdString());

    if (preset.ByteSizeLong() == 0)
        return {};

    const auto bytes = QLProtoCodec::serialize (preset);
    if (bytes == nullptr)
    {
        jassertfalse;
        return {};
    }

    return std::make_unique<juce::MemoryBlock> (std::move (*bytes));
}

juce::var QLSamplerTagUtils::readTagsFromPresetFile (const juce::File& file, juce::String& uuid)
{
    if (! file.existsAsFile())
    {
        jassertfalse;
        return {};
    }

    switch (kindOf (file))
    {
        case PresetKind::patch:
        {
            juce::MemoryBlock bytes;
            if (! file.loadFileAsData (bytes))
                return {};
            return readTagsFromPresetData (bytes.getData(), bytes.getSize(), uuid);
        }

        case PresetKind::preset:
        {
            // Reading tags never writes: a file that is no preset store is left as it is.
            QLFerriteDatabase store (file.getParentDirectory(), file.getFileName(), QLFerriteDatabase::Opening::existingPresetFile);
            if (! store.isOpen())
                return {};
            const auto bytes = store.loadPreset (QLFerriteDatabase::presetRowName);
            if (bytes == nullptr)
            {
                jassertfalse;
                return {};
            }
            return readTagsFromPresetData (bytes->getData(), bytes->getSize(), uuid);
        }

        case PresetKind::none:
            break;
    }

    jassertfalse;
    return {};
}

void QLSamplerTagUtils::writeTagsToPresetFile (const juce::File& file, const juce::var& tags, juce::String& uuid)
{
    if (! file.existsAsFile())
    {
        jassertfalse;
        return;
    }

    switch (kindOf (file))
    {
        case PresetKind::patch:
        {
            juce::MemoryBlock bytes;
            if (! file.loadFileAsData (bytes))
                return;

            juce::String written;
            const auto changed = writeTagsIntoPresetData (bytes.getData(), bytes.getSize(), tags, written);
            if (changed != nullptr && tagUtilsReplaceFile (file, *changed))
                uuid = written;
            return;
        }

        case PresetKind::preset:
        {
            // Only a preset file that is there is written: an empty or foreign file is refused
            // untouched, and the empty uuid tells the caller.
            QLFerriteDatabase store (file.getParentDirectory(), file.getFileName(), QLFerriteDatabase::Opening::existingPresetFile);
            if (! store.isOpen())
            {
                juce::Logger::writeToLog ("Unable to write tags: " + store.getRefusal());
                return;
            }
            const auto bytes = store.loadPreset (QLFerriteDatabase::presetRowName);
            if (bytes == nullptr)
            {
                jassertfalse;
                return;
            }

            juce::String written;
            const auto changed = writeTagsIntoPresetData (bytes->getData(), bytes->getSize(), tags, written);
            if (changed != nullptr
                && store.storePreset (QLFerriteDatabase::presetRowName, boost::make_shared<juce::MemoryBlock> (std::move (*changed))) > 0)
                uuid = written;
            return;
        }

        case PresetKind::none:
            break;
    }

    jassertfalse;
}
