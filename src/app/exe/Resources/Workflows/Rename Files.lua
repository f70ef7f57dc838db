-- Renames each record's sound file (and the channels of a split set with it) by a naming scheme
-- of fields in angle brackets, such as <Category>_<Description>; the extension stays. A record
-- whose scheme gives no name keeps its file.
local ActionPanel = require "_ActionPanel"

local function prepare (settings, flag)
    local scheme = settings.scheme or ""
    local limit = tonumber (settings.limit) or 128
    if limit < 1 then limit = 128 end
    local strip = settings.strip ~= false
    return function (record)
        if scheme == "" then return end
        local name = qlname.make (scheme, limit, record, strip)
        if name == nil or name == "" then return end
        -- The program renames the file when it writes the new name to the record.
        return { Filename = name }
    end
end

return ActionPanel.action (function ()
    local panel = ActionPanel.new ("Rename Files", 3)
    panel:add ("Naming Scheme:", "edit", { id = "scheme", text = "<Category>_<Description>" })
    panel:add ("Name Limit:", "edit", { id = "limit", text = "128", numeric = true, length = 3 })
    panel:add ("Strip Illegal Characters:", "toggle", { id = "strip", state = 1 })
    return panel
end, prepare)
