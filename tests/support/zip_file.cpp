/*
 * Hands each entry to libzip as a view of the caller's bytes and lets the close write the archive.
 * The 3MF helper puts a model among fixed package parts and goes the same way.
 */
#include "support/zip_file.h"

#include <zip.h>

#include <stdexcept>

namespace meshmill::test {

void WriteZip(const std::string& name, const ZipEntries& entries, bool stored) {
    int error = 0;
    zip_t* archive = zip_open(name.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) throw std::runtime_error("cannot create " + name);
    for (const auto& [entry, bytes] : entries) {
        // The last argument, 0, leaves the bytes with the caller: libzip reads them as late as
        // zip_close, so entries must live until then.
        zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        // A repeated entry name replaces the earlier entry instead of failing.
        const zip_int64_t index = source ? zip_file_add(archive, entry.c_str(), source, ZIP_FL_OVERWRITE) : -1;
        if (index < 0) {
            // Once added, a source belongs to the archive; only a refused one is freed here.
            if (source) zip_source_free(source);
            zip_discard(archive);
            throw std::runtime_error("cannot add " + entry);
        }
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
    }
    // A failed zip_close leaves the archive open, so it must still be discarded.
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        throw std::runtime_error("cannot write " + name);
    }
}

void Write3mf(const std::string& name, const std::string& model) {
    WriteZip(name,
             {{"[Content_Types].xml",
               R"(<?xml version="1.0" encoding="UTF-8"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>
<Default Extension="model" ContentType="application/vnd.ms-package.3dmanufacturing-3dmodel+xml"/></Types>)"},
              {"_rels/.rels",
               R"(<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Target="/3D/3dmodel.model" Id="rel0" Type="http://schemas.microsoft.com/3dmanufacturing/2013/01/3dmodel"/>
</Relationships>)"},
              {"3D/3dmodel.model", model}});
}

}  // namespace meshmill::test
