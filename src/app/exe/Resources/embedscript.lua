-- The embed hook of Embed Selected and of the scripted jobs (file copies, workflows): called for
-- each file of a record (each stem of a split set) before the program writes the record's
-- metadata into it. This build adds nothing: answering false leaves every stem to the program's
-- own write. A module of the same name in the support folder is found first and replaces this one.
function embedMetadata (record, fileMetadata, stem)
    return false
end

return true
