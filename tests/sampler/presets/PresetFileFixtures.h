#pragma once

#include "QLTestSupport.h"

#include "database/sqlite/QLSQLite.h"
#include "database/sqlite/SQLiteStatement.h"
#include "database/sqlite/SQLiteValues.h"
#include "protocol/codec/QLProtoCodec.h"
#include "sampler/presets/store/QLFerriteDatabase.h"
#include "sampler.pb.h"
#include "sampler.ql.h"

#include <boost/make_shared.hpp>

namespace qlpresettest
{
/** The first column of every row a query gives, as text; empty when it does not run. */
inline juce::StringArray column (QLSQLite& db, const juce::String& sql)
{
    juce::StringArray values;
    auto statement = db.prepare (sql);
    if (statement == nullptr || statement->execute().isNotEmpty())
        return values;
    for (auto row = statement->fetchRow(); ! row.empty(); row = statement->fetchRow())
        values.add (sqliteRowGetString (row, 0));
    return values;
}

/** The bytes of a SamplerPreset with an output gain, a preserved text, one slot with one sound
    and, when given, the tags (JSON text) and uuid. */
inline juce::MemoryBlock presetBytes (const juce::String& tagsJson = {}, const juce::String& uuid = {}, float gain = 0.5f)
{
    SamplerPreset preset;
    preset.set_version (1);
    preset.set_output_gain (gain);
    preset.set_preserved_text ("kept text");
    preset.set_preset_file_path ("/library/kit.fe88");
    auto* slot = preset.add_slots();
    slot->set_version (1);
    slot->set_trees_compressed (true);
    slot->set_params_tree ("params");
    auto* sound = slot->add_sound_list();
    sound->set_sample_tree ("sample");
    sound->set_audio_hash ("1a2b3c");
    if (tagsJson.isNotEmpty())
        preset.set_tags_json (tagsJson.toStdString());
    if (uuid.isNotEmpty())
        preset.set_uuid (uuid.toStdString());

    juce::MemoryBlock bytes (preset.ByteSizeLong());
    preset.SerializeToArray (bytes.getData(), (int) bytes.getSize());
    return bytes;
}

inline SamplerPreset parsePreset (const juce::MemoryBlock& bytes)
{
    SamplerPreset preset;
    QLProtoCodec::parse (preset, bytes.getData(), bytes.getSize());
    return preset;
}

inline bool writePatch (const juce::File& file, const juce::MemoryBlock& bytes)
{
    file.getParentDirectory().createDirectory();
    return file.replaceWithData (bytes.getData(), bytes.getSize());
}

/** A ".ferrite" file holding the bytes under the row name. */
inline bool writeFerrite (const juce::File& file, const juce::MemoryBlock& bytes, const juce::String& rowName = QLFerriteDatabase::presetRowName)
{
    file.getParentDirectory().createDirectory();
    QLFerriteDatabase store (file.getParentDirectory(), file.getFileName());
    return store.storePreset (rowName, boost::make_shared<juce::MemoryBlock> (bytes)) > 0;
}

inline juce::var tagObject (std::initializer_list<std::pair<const char*, const char*>> tags)
{
    auto* object = new juce::DynamicObject();
    for (auto& [type, name] : tags)
        object->setProperty (type, name);
    return juce::var (object);
}
}
