-- Replaces every occurrence of a text in a field by another text.
local ActionPanel = require "_ActionPanel"

local function prepare (settings, flag)
    local field, find, replace = settings.field or "", settings.find or "", settings.replace or ""
    local ignoreCase = settings.ignorecase == true
    return function (record)
        if field == "" or find == "" then return end
        local value = ActionPanel.text (record, field)
        local replaced = strutil.replace (value, find, replace, ignoreCase)
        if replaced ~= value then return { [field] = replaced } end
    end
end

return ActionPanel.action (function ()
    local panel = ActionPanel.new ("Find and Replace", 4)
    panel:addField ("Field:", "field")
    panel:add ("Find:", "edit", { id = "find", text = "" })
    panel:add ("Replace With:", "edit", { id = "replace", text = "" })
    panel:add ("Ignore Case:", "toggle", { id = "ignorecase", state = 0 })
    return panel
end, prepare)
