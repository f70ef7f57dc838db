-- Copies the value of one field into another, replacing it or only filling it when it is empty.
local ActionPanel = require "_ActionPanel"

local function prepare (settings, flag)
    local from, to = settings.from or "", settings.to or ""
    local onlyEmpty = settings.onlyempty == true
    return function (record)
        if from == "" or to == "" or from == to then return end
        if onlyEmpty and ActionPanel.text (record, to) ~= "" then return end
        return { [to] = ActionPanel.text (record, from) }
    end
end

return ActionPanel.action (function ()
    local panel = ActionPanel.new ("Copy Field", 3)
    panel:addField ("From Field:", "from")
    panel:addField ("To Field:", "to")
    panel:add ("Only Into Empty:", "toggle", { id = "onlyempty", state = 0 })
    return panel
end, prepare)
