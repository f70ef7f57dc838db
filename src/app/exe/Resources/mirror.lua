-- The mirror (batch convert): every selected record is converted into the chosen folder with the
-- format and naming set in the "Mirror Settings" panel.
--
-- The panel reads from here its defaults (defaultTransferPrefs), the choices of its rows, the
-- range of the file-name limit and the validation of every change (getValidChoices). The file
-- copier then loads this module again in its own state, sets defaultTransferPrefs to the settings
-- the user confirmed and exportFolder to the chosen folder, and calls processFile for each record;
-- the conversion job processFile hands back runs on the copier's pool and writes its failures to
-- the run's log. A module of the same name in the support folder is found first.

-- The conversion engine writes these formats; the shown text maps to the stored fileType.
local fileTypes = { ["WAV"] = "wav", ["AIFF"] = "aif", ["FLAC"] = "flac", ["Ogg Vorbis"] = "ogg" }

local folderStructures = {
    ["Flat (all files in the chosen folder)"] = "flat",
    ["Library"] = "library",
    ["Library / Category"] = "librarycategory",
    ["Source Folder Name"] = "sourcefolder",
}

-- The existing-file modes of the conversion engine.
local existingBehaviours = {
    ["New Name With Index"] = "0",
    ["Intelligent Transfer (reuse a matching earlier file)"] = "1",
    ["Keep Existing File"] = "2",
    ["Keep Existing File, Embed Again"] = "3",
    ["Replace Existing File"] = "4",
}

local sampleRates = { ["44100"] = "44100", ["48000"] = "48000", ["88200"] = "88200", ["96000"] = "96000",
                      ["192000"] = "192000" }
local bitDepths = { ["16"] = "16", ["24"] = "24", ["32"] = "32" }
local bitRates = { ["128"] = "128", ["192"] = "192", ["256"] = "256", ["320"] = "320" }

local minimumNameLength, maximumNameLength = 8, 255

-- The copier's wish for worker threads when the settings hold none.
cpuCount = 2

defaultTransferPrefs = {
    fileType = "wav",
    interleaved = true,
    sumToMono = false,
    decodeMS = false,
    markers = true,
    copyDSP = false,
    embedMetadataOnXfers = true,
    generateDestFolderPath = "flat",
    xferOption = "0",
    cpuCount = 2,
    filenameScheme = "",
    useMonoExtension = false,
    filenameLimit = 128,
    stripIllegals = true,
    useSourceRateDepth = true,
    sampleRate = "48000",
    bitDepth = "24",
    bitRate = "320",
}

local function copyOf (choices)
    local copy = {}
    for shown, stored in pairs (choices) do copy[shown] = stored end
    return copy
end

function getConversionFileTypeChoices () return copyOf (fileTypes) end
function getFolderNamingChoices () return copyOf (folderStructures) end
function getExistingBehavior () return copyOf (existingBehaviours) end
function getSampleRateChoices () return copyOf (sampleRates) end
function getBitDepthChoices () return copyOf (bitDepths) end
function getBitRateChoices () return copyOf (bitRates) end
function getFileNameLimit () return minimumNameLength, maximumNameLength end

local function isChoice (choices, value)
    for _, stored in pairs (choices) do
        if stored == tostring (value) then return true end
    end
    return false
end

-- Validates one change of the panel. An accepted change becomes the defaults the panel rebuilds
-- its rows from (so a rebuild keeps it); a refused one is reported and the rows go back to the
-- last accepted settings. A new file type rebuilds the rows.
function getValidChoices (settings, key)
    local value = settings[key]

    if key == "fileType" and not isChoice (fileTypes, value) then
        return false, "The mirror cannot write files of the type \"" .. tostring (value) .. "\"."
    end
    if key == "sampleRate" and not isChoice (sampleRates, value) then
        return false, "The sample rate " .. tostring (value) .. " is not offered."
    end
    if key == "bitDepth" and not isChoice (bitDepths, value) then
        return false, "The bit depth " .. tostring (value) .. " is not offered."
    end
    if key == "filenameLimit" then
        local limit = tonumber (value)
        if limit == nil or limit < minimumNameLength or limit > maximumNameLength then
            return false, "The file name limit must lie between " .. minimumNameLength .. " and " .. maximumNameLength .. "."
        end
    end

    for name, setting in pairs (settings) do
        if type (setting) ~= "table" then defaultTransferPrefs[name] = setting end
    end
    return true, key == "fileType"
end

-- A folder name made of a field's text: no path dividers or characters a file name cannot hold.
local function folderName (text)
    text = tostring (text or "")
    text = text:gsub ("[/\\:%*%?\"<>|%c]", " "):gsub ("^[%s%.]+", ""):gsub ("[%s%.]+$", "")
    if text == "" then return "Unknown" end
    return text
end

local function sourceFolderName (path)
    local folder = path:match ("^(.*)/[^/]*$")
    if folder == nil then return "Unknown" end
    return folderName (folder:match ("([^/]*)$"))
end

local function destinationFor (path, metadata)
    local folder = exportFolder
    local structure = tostring (defaultTransferPrefs.generateDestFolderPath or "flat")
    if structure == "library" then
        folder = folder .. "/" .. folderName (metadata.Library)
    elseif structure == "librarycategory" then
        folder = folder .. "/" .. folderName (metadata.Library) .. "/" .. folderName (metadata.Category)
    elseif structure == "sourcefolder" then
        folder = folder .. "/" .. sourceFolderName (path)
    end
    return folder
end

-- One record: its conversion job into the destination, or nothing (with a line in the log) when
-- there is nothing to convert.
function processFile (path, metadata)
    metadata = metadata or {}
    if type (path) ~= "string" or path == "" then
        logError (tonumber (metadata.RecID) or -1, "The record has no file", "mirror")
        return nil
    end
    return createConversionCopier (path, destinationFor (path, metadata), defaultTransferPrefs, metadata)
end

return true
