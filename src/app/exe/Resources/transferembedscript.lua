-- The embed hook of transfers (when metadata is embedded on transfers): called for each file a
-- transfer wrote, before the program writes the record's metadata into it. This build adds
-- nothing: answering false leaves every file to the program's own write. A module of the same
-- name in the support folder is found first and replaces this one.
function embedMetadata (record, fileMetadata, stem)
    return false
end

return true
