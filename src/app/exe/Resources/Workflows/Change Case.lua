-- Changes the case of a field: upper case, lower case, title case or sentence case.
local ActionPanel = require "_ActionPanel"

local changes = {
    ["UPPER CASE"] = function (text) return strutil.toUpperCase (text) end,
    ["lower case"] = function (text) return strutil.toLowerCase (text) end,
    ["Title Case"] = function (text) return strutil.toTitleCase (text) end,
    ["Sentence case"] = function (text) return strutil.capSentences (strutil.toLowerCase (text)) end,
}

local function prepare (settings, flag)
    local field, change = settings.field or "", changes[settings.case or ""]
    return function (record)
        if field == "" or change == nil then return end
        local value = ActionPanel.text (record, field)
        if value == "" then return end
        return { [field] = change (value) }
    end
end

return ActionPanel.action (function ()
    local panel = ActionPanel.new ("Change Case", 2)
    panel:addField ("Field:", "field")
    panel:add ("Case:", "combo", { id = "case", options = { "UPPER CASE", "lower case", "Title Case", "Sentence case" } })
    return panel
end, prepare)
