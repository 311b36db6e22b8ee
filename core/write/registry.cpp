/*
 * Ties each form's name and option to a function that builds its writer, runs the caller's body
 * through it and hands back the union's name.
 */
#include "core/write/registry.h"

#include "core/convert.h"
#include "core/write/mesh2_writer.h"
#include "core/write/union_writer.h"

namespace meshmill {

namespace {

template <class Writer>
std::string WriteWith(const WriteRun& run, const std::function<void(MeshSink&)>& body) {
    Writer writer(run.output, run.settings, run.texts, run.declare, BaseNameOf(run.outputName), run.reference);
    writer.Images().Attach(run.images, run.warnings);
    body(writer);
    // Read after body, since the name stays empty until an object is declared, and returned as a
    // copy because the writer ends here.
    return writer.Blocks().UnitedName();
}

// One line per form.
const WriterFormat kWriters[] = {
    {"union", "", 0, 0, WriteWith<UnionWriter>},
    {"mesh2", "--mesh2", 65, 115, WriteWith<Mesh2Writer>},
};

}  // namespace

std::span<const WriterFormat> Writers() { return kWriters; }

const WriterFormat* WriterNamed(std::string_view name) {
    for (const WriterFormat& writer : kWriters)
        if (writer.name == name) return &writer;
    return nullptr;
}

}  // namespace meshmill
