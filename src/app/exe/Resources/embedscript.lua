-- The embed hook of Embed Selected and of the scripted jobs (file copies, workflows): called for
-- each file of a record (each stem of a split set) before the program writes the record's
-- metadata into it. Into a WAV it writes the record's broadcast-wave fields (description,
-- originator and its reference, origination date and time, time reference) into the file's bext
-- chunk, so that every reader of the format sees the record's description, not an older one; the
-- fields the record does not hold keep what the file holds. Answering false then leaves every
-- stem to the program's own write as well. A module of the same name in the support folder is
-- found first and replaces this one.
local bwf = require "broadcastwave"

-- The record's keys of the chunk's fields, under the chunk writer's keys.
local fields = {
    BWDescription = "Description", BWOriginator = "BWOriginator", BWOriginatorRef = "BWOriginatorRef",
    BWDate = "BWDate", BWTime = "BWTime", BWTimeStamp = "BWTimeStamp",
}

function embedMetadata (record, fileMetadata, stem)
    if bwf.isWave (fileMetadata) then
        local values = {}
        for chunkKey, recordKey in pairs (fields) do values[chunkKey] = bwf.value (record, recordKey) end
        if values.BWTimeStamp == "" then values.BWTimeStamp = nil end
        bwf.writeBext (values)
    end
    return false
end

return true
