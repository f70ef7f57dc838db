-- The embed hook of transfers (when metadata is embedded on transfers): called for each file a
-- transfer wrote, before the program writes the record's metadata into it. Into a WAV it writes
-- the record's description and the time reference of the file's first sample, counted at the
-- file's own rate, into the bext chunk (the program's other broadcast-wave fields stay), and it
-- carries the source's iXML into the file: project, scene, take and the rest, with the rate, the
-- time stamp, the sync points and the bext copy made true of the written file (a selection's file
-- starts at its in point). Answering false then leaves every file to the program's own write as
-- well. A module of the same name in the support folder is found first and replaces this one.
local bwf = require "broadcastwave"

-- The record's fields the iXML document names too: the library's values win over the file's.
local ixmlFields = { PROJECT = "ixmlProject", SCENE = "Scene", TAKE = "Take", TAPE = "Tape" }

local function samplesOf (low, high)
    return (tonumber (low) or 0) + (tonumber (high) or 0) * 4294967296
end

-- The source's sync points as the written file holds them: each is counted at the file's rate, a
-- point relative to the start of the file moves with the file's first sample (a selection's in
-- point), and a point that falls outside the file is left out. first and length are the file's
-- first sample and its length as seconds of the source; stamp is the source's time stamp.
local function moveSyncPoints (list, first, length, stamp, sourceRate, rate)
    if type (list) ~= "table" then return end
    local points = {}
    if type (list.SYNC_POINT) == "table" then points[1] = list.SYNC_POINT end
    for _, item in ipairs (list) do
        if type (item) == "table" and type (item.SYNC_POINT) == "table" then points[#points + 1] = item.SYNC_POINT end
    end

    local kept = {}
    for _, point in ipairs (points) do
        local at = samplesOf (point.SYNC_POINT_LOW, point.SYNC_POINT_HIGH) / sourceRate
        local absolute = type (point.SYNC_POINT_TYPE) == "string" and point.SYNC_POINT_TYPE:upper () == "ABSOLUTE"
        local into = (absolute and at - stamp or at) - first
        if into >= 0 and into <= length then
            point.SYNC_POINT_LOW, point.SYNC_POINT_HIGH = bwf.splitSamples ((absolute and at or into) * rate)
            local duration = tonumber (point.SYNC_POINT_EVENT_DURATION)
            if duration ~= nil then point.SYNC_POINT_EVENT_DURATION = string.format ("%.0f", duration * rate / sourceRate) end
            kept[#kept + 1] = { SYNC_POINT = point }
        end
    end

    for key in pairs (list) do list[key] = nil end
    list.SYNC_POINT_COUNT = tostring (#kept)
    for i, item in ipairs (kept) do list[i] = item end
end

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
    -- Where the written file starts in the source and how long it is, as the time reference
    -- counts them (calculateTimestamp).
    local sourceRate, frames = tonumber (record._XferSrcSR), tonumber (fileMetadata.TotalFrames)
    if sourceRate ~= nil and sourceRate > 0 and rate ~= nil and rate > 0 and frames ~= nil then
        local first = math.max (0, (tonumber (record._XferTotalFrames) or 0) * (tonumber (record._XferInPoint) or 0) / sourceRate
                                   - (tonumber (record._XferHandleIn) or 0))
        local stamp = (tonumber (record.BWTimeStamp) or 0) / sourceRate
        moveSyncPoints (ixml.SYNC_POINT_LIST, first, frames / rate, stamp, sourceRate, rate)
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
