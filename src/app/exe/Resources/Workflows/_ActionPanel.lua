-- The panel of a workflow action: a title and rows of a label and a widget, one under another.
-- The actions of this folder build their panels through it; its name begins with "_", so the
-- palette does not list it.
local ActionPanel = {}
ActionPanel.__index = ActionPanel

local rowTop, rowStep, rowHeight = 40, 30, 22

-- A panel titled title with room for rows rows.
function ActionPanel.new (title, rows)
    local panel = setmetatable ({ builder = qlbuilder(), row = 0 }, ActionPanel)
    local height = rowTop + rows * rowStep + 5
    panel.view = panel.builder:createView (yajl.to_string ({ text = title, bounds = "0, 0, 400, " .. height }))
    return panel
end

-- Adds a row: the label's text, then a widget of the kind with the description (its bounds are
-- the row's right part).
function ActionPanel:add (label, kind, description)
    local top = rowTop + self.row * rowStep
    self.row = self.row + 1
    self.builder:create ("label", { text = label, bounds = "15, " .. top .. ", 175, " .. (top + rowHeight) })
    description.bounds = "180, " .. top .. ", parent.width - 15, " .. (top + rowHeight)
    return self.builder:create (kind, description)
end

-- A row choosing one of the text fields the library offers.
function ActionPanel:addField (label, id)
    return self:add (label, "combo", { id = id, options = "stringFields" })
end

-- Registers the prepare function (settings, flag) -> process function and returns the view,
-- which is what an action module's function answers.
function ActionPanel:finish (prepare)
    self.builder:register (self.view, prepare)
    return self.view
end

-- An action module's function, for its panel's builder and its prepare function. Called with no
-- settings, it builds the panel for the workflow editor and returns the view. Called by runPreset
-- as F(settings, true), with the record in the global tempMetadata, it runs the action on that
-- record in place and builds nothing: a preset may run on a worker thread, where no component
-- may be made. It returns the process function either way.
function ActionPanel.action (build, prepare)
    return function (settings, flag)
        if type (settings) ~= "table" then
            return build ():finish (prepare)
        end
        local process = prepare (settings, flag)
        local record = tempMetadata
        if type (process) == "function" and type (record) == "table" then
            local changes = process (record)
            if type (changes) == "table" then
                for key, value in pairs (changes) do record[key] = value end
            end
        end
        return process
    end
end

-- A record's text in a field ("" when the record leaves it out).
function ActionPanel.text (record, field)
    local value = record[field]
    if value == nil or value == ql.null then return "" end
    return tostring (value)
end

return ActionPanel
