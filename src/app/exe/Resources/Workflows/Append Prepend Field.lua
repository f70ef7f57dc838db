-- Adds a text before or after the value of a field.
local ActionPanel = require "_ActionPanel"

local function prepare (settings, flag)
    local field, text = settings.field or "", settings.text or ""
    local prepend = settings.position == "Prepend"
    return function (record)
        if field == "" or text == "" then return end
        local value = ActionPanel.text (record, field)
        if prepend then value = text .. value else value = value .. text end
        return { [field] = value }
    end
end

return ActionPanel.action (function ()
    local panel = ActionPanel.new ("Append Prepend Field", 3)
    panel:addField ("Field:", "field")
    panel:add ("Position:", "combo", { id = "position", options = { "Append", "Prepend" } })
    panel:add ("Text:", "edit", { id = "text", text = "" })
    return panel
end, prepare)
