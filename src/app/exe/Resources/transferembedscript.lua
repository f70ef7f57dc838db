-- The embed hook of transfers (when metadata is embedded on transfers): called for each file a
-- transfer wrote, before the program writes the record's metadata into it. Into a WAV it writes
-- the record's description and the time reference of the file's first sample, counted at the
-- file's own rate, into the bext chunk (the program's other broadcast-wave fields stay), and it
-- carries the source's iXML into the file: project, scene, take and the rest, with the rate, the
-- time stamp and the bext copy made true of the written file. Answering false then leaves every
-- file to the program's own write as well. A module of the same name in the support folder is
-- found first and replaces this one.
local bwf = require "broadcastwave"

-- The record's fields the iXML document names too: the library's values win over the file's.
local ixmlFields = { PROJECT = "ixmlProject", SCENE = "Scene", TAKE = "Take", TAPE = "Tape" }

local function carryIxml (record, fileMetadata, stem, timeReference)
    local ixml = bwf.sourceIxml (bwf.value (record, "_XferSourceFilePath"))
    if ixml == nil then return end

    -- What the written file already holds of its own stays.
    for key, value in pairs (getIXML ()) do ixml[key] = value end
    for key, recordKey in pairs (ixmlFields) do
        local value = bwf.value (record, recordKey)
        if value ~= nil and value ~= "" then ixml[key] = value end
    end

    -- The written file is a new file: the source's identifier becomes its parent's.
    if type (ixml.FILE_UID) == "string" then
        if type (ixml.HISTORY) ~= "table" then ixml.HISTORY = {} end
        ixml.HISTORY.PARENT_UID = ixml.FILE_UID
        ixml.FILE_UID = nil
    end

    local rate = tonumber (fileMetadata.SampleRate)
    local low, high = bwf.splitSamples (timeReference)
    if type (ixml.SPEED) == "table" and rate ~= nil and rate > 0 then
        ixml.SPEED.FILE_SAMPLE_RATE = string.format ("%.0f", rate)
        if ixml.SPEED.TIMESTAMP_SAMPLES_SINCE_MIDNIGHT_LO ~= nil or ixml.SPEED.TIMESTAMP_SAMPLES_SINCE_MIDNIGHT_HI ~= nil then
            ixml.SPEED.TIMESTAMP_SAMPLES_SINCE_MIDNIGHT_LO, ixml.SPEED.TIMESTAMP_SAMPLES_SINCE_MIDNIGHT_HI = low, high
            ixml.SPEED.TIMESTAMP_SAMPLE_RATE = string.format ("%.0f", rate)
        end
    end
    if type (ixml.BEXT) == "table" then
        local description = bwf.value (record, "Description")
        if description ~= nil then ixml.BEXT.BWF_DESCRIPTION = description end
        ixml.BEXT.BWF_TIME_REFERENCE_LOW, ixml.BEXT.BWF_TIME_REFERENCE_HIGH = low, high
    end
    -- One file of a split set holds one of the source's channels: the source's track list is not
    -- its own.
    if (tonumber (stem.totalstems) or 1) > 1 then ixml.TRACK_LIST = nil end

    writeIXML (ixml, {})
end

function embedMetadata (record, fileMetadata, stem)
    if bwf.isWave (fileMetadata) then
        local timeReference = calculateTimestamp (record, fileMetadata)
        bwf.writeBext ({ BWDescription = bwf.value (record, "Description"),
                         BWTimeStamp = string.format ("%.0f", timeReference) })
        carryIxml (record, fileMetadata, stem, timeReference)
    end
    return false
end

return true
