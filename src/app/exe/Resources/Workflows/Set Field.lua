-- Sets a field of every record to one text (an empty text empties the field).
local ActionPanel = require "_ActionPanel"

local function prepare (settings, flag)
    local field, value = settings.field or "", settings.value or ""
    return function (record)
        if field == "" then return end
        return { [field] = value }
    end
end

return ActionPanel.action (function ()
    local panel = ActionPanel.new ("Set Field", 2)
    panel:addField ("Field:", "field")
    panel:add ("Value:", "edit", { id = "value", text = "" })
    return panel
end, prepare)
