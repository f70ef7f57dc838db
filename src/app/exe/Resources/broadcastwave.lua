-- What the embed hooks write into WAV files beside the program's own write: the bext chunk's
-- fields from the record, and, for transfers, the source's iXML carried into the written file.
-- The functions act on the file the hook was handed (MDWriter), so they run only inside a hook.
local bwf = {}

local waveTypes = { WAVE = true, WAV = true, RF64 = true, BW64 = true, BWF = true }

-- Whether the file the hook was handed is a WAV (the only kind with bext and iXML chunks here).
function bwf.isWave (fileMetadata)
    if type (fileMetadata) ~= "table" then return false end
    local kind = fileMetadata.FileType
    if type (kind) == "string" and kind ~= "" then return waveTypes[kind:upper ()] == true end
    local path = fileMetadata.FilePath or fileMetadata.Filename
    if type (path) ~= "string" then return false end
    path = path:lower ()
    return path:match ("%.wav$") ~= nil or path:match ("%.bwf$") ~= nil
end

-- The record's value as text, or nil when the record does not hold one.
function bwf.value (record, key)
    local value = record[key]
    if type (value) == "number" then return string.format ("%.0f", value) end
    if type (value) == "string" then return value end
    return nil
end

-- The text cut to at most bytes bytes, never inside a UTF-8 sequence.
local function cut (text, bytes)
    if #text <= bytes then return text end
    text = text:sub (1, bytes)
    local i = #text
    while i > 0 and text:byte (i) >= 0x80 and text:byte (i) < 0xC0 do i = i - 1 end
    if i > 0 then
        local lead = text:byte (i)
        local length = lead >= 0xF0 and 4 or lead >= 0xE0 and 3 or lead >= 0xC0 and 2 or 1
        if #text - i + 1 < length then text = text:sub (1, i - 1) end
    end
    return text
end

-- A date as the chunk stores it (yyyy-mm-dd), whatever separators the record uses.
local function chunkDate (text)
    local y, m, d = text:match ("^(%d%d%d%d)%D(%d%d)%D(%d%d)")
    if y ~= nil then return y .. "-" .. m .. "-" .. d end
    return text
end

local function le32 (bytes, at)
    local a, b, c, d = bytes:byte (at, at + 3)
    return a + b * 256 + c * 65536 + d * 16777216
end

-- The text field of the stored block at offset, up to its terminator.
local function storedText (raw, offset, length)
    local field = raw:sub (offset + 1, offset + length)
    return field:match ("^[^%z]*")
end

-- Each text field of the chunk: writeBEXT's key, its length and its offset in the block.
local textFields = {
    { "BWDescription", 256, 0 }, { "BWOriginator", 32, 256 }, { "BWOriginatorRef", 32, 288 },
    { "BWDate", 10, 320 }, { "BWTime", 8, 330 },
}

-- Writes the file's bext chunk (a new one when the file has none) with the values given under
-- writeBEXT's keys. A field without a value keeps what the file holds, and so do the fields the
-- hooks never set: version, UMID, loudness and coding history. A file without a chunk gets none
-- when nothing is to be written into it. Returns whether the chunk was written.
function bwf.writeBext (values)
    local raw = getBEXT ().raw
    if type (raw) ~= "string" or raw == "" then raw = nil end

    local block = { raw = raw }
    local anything = raw ~= nil
    for _, field in ipairs (textFields) do
        local key, limit, offset = field[1], field[2], field[3]
        local text = values[key]
        if text == nil then
            text = raw ~= nil and storedText (raw, offset, limit) or ""
        else
            if key == "BWDate" then text = chunkDate (text) end
            anything = anything or text ~= ""
        end
        block[key] = cut (text, limit)
    end

    local timeReference = values.BWTimeStamp
    if timeReference == nil then
        timeReference = (raw ~= nil and #raw >= 346) and string.format ("%.0f", le32 (raw, 339) + le32 (raw, 343) * 4294967296) or "0"
    else
        anything = anything or (tonumber (timeReference) or 0) ~= 0
    end
    block.BWTimeStamp = timeReference

    if not anything then return false end
    return writeBEXT (block)
end

--------------------------------------------------------------------------------
-- The source's iXML, read from its file and turned into the table writeIXML takes.

-- An iXML document is a few kilobytes; a bigger chunk is not read.
local maxChunk = 1024 * 1024

-- The body of the file's first chunk of that id (a RIFF, RF64 or BW64 WAV), or nil.
function bwf.readChunk (path, wanted)
    local file = type (path) == "string" and io.open (path, "rb")
    if not file then return nil end
    local head = file:read (12)
    local form = head and head:sub (1, 4)
    if not head or #head < 12 or head:sub (9, 12) ~= "WAVE" or not (form == "RIFF" or form == "RF64" or form == "BW64") then
        file:close ()
        return nil
    end

    local length = file:seek ("end")
    local position, dataSize, body = 12, nil, nil
    while position + 8 <= length do
        file:seek ("set", position)
        local header = file:read (8)
        if not header or #header < 8 then break end
        local id, size = header:sub (1, 4), le32 (header, 5)
        if id == "ds64" then
            local sizes = file:read (16)
            if sizes and #sizes == 16 then dataSize = le32 (sizes, 9) + le32 (sizes, 13) * 4294967296 end
        elseif id == "data" and size == 0xFFFFFFFF and dataSize ~= nil then
            size = dataSize
        end
        if id == wanted then
            if size <= maxChunk and position + 8 + size <= length then body = file:read (size) end
            break
        end
        position = position + 8 + size + size % 2
    end
    file:close ()
    return body
end

local function utf8Char (code)
    if code < 0x80 then return string.char (code) end
    if code < 0x800 then return string.char (0xC0 + math.floor (code / 64), 0x80 + code % 64) end
    if code < 0x10000 then
        return string.char (0xE0 + math.floor (code / 4096), 0x80 + math.floor (code / 64) % 64, 0x80 + code % 64)
    end
    return string.char (0xF0 + math.floor (code / 262144), 0x80 + math.floor (code / 4096) % 64,
                        0x80 + math.floor (code / 64) % 64, 0x80 + code % 64)
end

local entities = { amp = "&", lt = "<", gt = ">", quot = "\"", apos = "'" }

local function unescape (text)
    return (text:gsub ("&(#?)([xX]?)(%w+);", function (number, hex, name)
        if number == "" then return entities[hex .. name] end
        local code = tonumber (name, hex ~= "" and 16 or 10)
        -- Only characters a document may hold; anything else stays as it was written.
        if code == nil or code > 0x10FFFF or (code >= 0xD800 and code < 0xE000)
           or (code < 0x20 and code ~= 9 and code ~= 10 and code ~= 13) then return nil end
        return utf8Char (code)
    end))
end

-- Markup the parser steps over whole: comments, character data, declarations and instructions.
local skipped = { { "<!--", "-->" }, { "<![CDATA[", "]]>" }, { "<!", ">" }, { "<?", "?>" } }

-- iXML is shallow; anything nested deeper than this is dropped with its contents.
local maxDepth = 16

-- The document's root element as { name, children, parts }, or nil. Attributes are dropped, and
-- so is text beside child elements. Every search moves on through the text, so that no input
-- takes more than one pass.
local function parseXml (text)
    local top = { children = {}, parts = {} }
    local stack = { top }
    local position, ignored = 1, 0
    while true do
        local open = text:find ("<", position, true)
        if open == nil then break end
        local current = stack[#stack]
        -- Only a leaf's text is kept: text beside child elements is layout.
        if ignored == 0 and #current.children == 0 then table.insert (current.parts, text:sub (position, open - 1)) end

        local skip = nil
        for _, markup in ipairs (skipped) do
            if text:sub (open, open + #markup[1] - 1) == markup[1] then skip = markup break end
        end
        if skip ~= nil then
            local finish = text:find (skip[2], open + #skip[1], true)
            if finish == nil then break end
            if skip[1] == "<![CDATA[" and ignored == 0 and #current.children == 0 then
                table.insert (current.parts, (text:sub (open + 9, finish - 1):gsub ("&", "&amp;"):gsub ("<", "&lt;")))
            end
            position = finish + #skip[2]
        else
            local close = text:find (">", open + 1, true)
            if close == nil then break end
            local closing, name, rest = text:sub (open + 1, close - 1):match ("^(/?)([%w_:%.%-]+)(.*)$")
            if name ~= nil then
                local empty = rest:sub (-1) == "/"
                if closing == "/" then
                    if ignored > 0 then ignored = ignored - 1
                    elseif #stack > 1 then stack[#stack] = nil end
                elseif ignored > 0 or #stack > maxDepth then
                    if not empty then ignored = ignored + 1 end
                else
                    local element = { name = name, children = {}, parts = {} }
                    table.insert (current.children, element)
                    current.parts = {}
                    if not empty then stack[#stack + 1] = element end
                end
            end
            position = close + 1
        end
    end
    return top.children[1]
end

-- An element as writeIXML's table: a leaf is its text; a child name met once is a key; children
-- of a name met more than once (the tracks of a track list) become items of one child each, in
-- order, which writeIXML writes into the element itself.
local function toTable (element)
    if #element.children == 0 then return unescape (table.concat (element.parts)) end
    local counts = {}
    for _, child in ipairs (element.children) do counts[child.name] = (counts[child.name] or 0) + 1 end
    local result = {}
    for _, child in ipairs (element.children) do
        if counts[child.name] == 1 then
            result[child.name] = toTable (child)
        else
            result[#result + 1] = { [child.name] = toTable (child) }
        end
    end
    return result
end

-- The source file's iXML as writeIXML's table (the children of its BWFXML root), or nil.
function bwf.sourceIxml (path)
    local body = bwf.readChunk (path, "iXML")
    local root = body and parseXml (body)
    if root == nil or root.name ~= "BWFXML" then return nil end
    local fields = toTable (root)
    return type (fields) == "table" and fields or nil
end

-- Low and high 32 bits of a sample count, as text.
function bwf.splitSamples (samples)
    samples = math.max (0, math.floor ((tonumber (samples) or 0) + 0.5))
    local high = math.floor (samples / 4294967296)
    return string.format ("%.0f", samples - high * 4294967296), string.format ("%.0f", high)
end

return bwf
