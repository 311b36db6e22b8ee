/*
 * Turns a ZIP package's XML model into solids for the run's sink. Read finds the model part
 * through the relationships, streams it and the further parts it refers to into one ThreeMfModel,
 * then links and emits, so the sink gets no facet until the XML is parsed. ReadThreeMfRun picks
 * the sink and turns ZIP failures into 3MF ones. The last two functions judge a file from its
 * first bytes or its size alone.
 */
#include "core/read/threemf_reader.h"

#include <memory>
#include <string>

#include "core/convert.h"
#include "core/filter/vertex_normals.h"
#include "core/io/zip_package.h"
#include "core/lines.h"
#include "core/read/threemf_messages.h"
#include "core/read/threemf_model.h"
#include "core/run.h"

namespace meshmill {

namespace {

constexpr std::string_view kRelationships = "_rels/.rels";
constexpr std::string_view kDefaultModel = "3D/3dmodel.model";
constexpr std::size_t kChunk = 64 * 1024;

// Streams an entry into a parser in chunks, straight into the parser's own buffer.
template <typename Parser>
void Stream(ZipPackage::Entry& entry, Parser& parser) {
    for (;;) {
        char* room = parser.Room(kChunk);
        const std::size_t got = entry.Read(room, kChunk);
        // The empty read is passed on too: it is the call that tells the parser the input has
        // ended.
        parser.Filled(got, got == 0);
        if (got == 0) return;
    }
}

// The relationships parser takes its bytes by Feed.
struct FeedingParser {
    ThreeMfRelationships& parser;
    std::unique_ptr<char[]> buffer{new char[kChunk]};
    // The size asked for is ignored: the buffer holds kChunk bytes, exactly what Stream requests.
    char* Room(std::size_t) { return buffer.get(); }
    void Filled(std::size_t n, bool last) { parser.Feed({buffer.get(), n}, last); }
};

void Read(const ReadRun& run, MeshSink& sink) {
    const ZipPackage package(run.input);
    // Stays in force when the package has no relationships or they name no model.
    std::string model(kDefaultModel);
    if (package.Has(kRelationships)) {
        ThreeMfRelationships relationships(kRelationships);
        ZipPackage::Entry entry = package.Open(kRelationships);
        FeedingParser feeding{relationships};
        Stream(entry, feeding);
        if (!relationships.ModelPart().empty()) model = relationships.ModelPart();
    }
    if (!package.Has(model)) throw ThreeMfNoModel(model);
    ThreeMfModel parsed(model, run.options.warnings, run.state.Reference());
    {
        ZipPackage::Entry entry = package.Open(model);
        Stream(entry, parsed);
    }
    // Slicers keep each object's mesh in a part of its own, which the root model's components name.
    for (const std::string& part : parsed.OtherParts()) {
        // A part the package lacks is no error here; Link skips the references to it with a
        // warning.
        if (!package.Has(part)) continue;
        parsed.BeginPart(part);
        ZipPackage::Entry entry = package.Open(part);
        Stream(entry, parsed);
    }
    parsed.Link();
    // Progress moves once, by the whole input's size, and only when that size is known.
    if (run.options.progress.bytesRead && run.input.SizeAtOpen())
        run.options.progress.bytesRead->fetch_add(*run.input.SizeAtOpen());
    parsed.Emit(sink, run.solid, run.state, run.options.stl.color);
}

}  // namespace

void ReadThreeMfRun(const ReadRun& run) {
    if (run.options.io.standardInput) throw ThreeMfNotSeekable();
    try {
        // 3MF has no normals: smooth output computes them from the placed corners.
        if (run.options.output.smooth) {
            VertexNormals normals(run.sink, run.options.stl.creaseDegrees, run.state.Reference());
            Read(run, normals);
        } else {
            Read(run, run.sink);
        }
    } catch (const ZipFailure& failure) {
        switch (failure.What()) {
        case ZipFailure::Kind::NotSeekable: throw ThreeMfNotSeekable();
        case ZipFailure::Kind::NotZip: throw ThreeMfNotZip(failure.Reason());
        case ZipFailure::Kind::Damaged: throw ThreeMfDamaged(failure.Entry(), failure.Reason());
        }
        throw;
    }
}

ContentFit ThreeMfContentFit(std::string_view head, std::optional<std::uint64_t>) {
    if (!head.starts_with("PK\x03\x04")) return ContentFit::No;
    // ZIP headers hold entry names uncompressed, so a plain search can find the model's name in
    // the first bytes.
    return head.find(kDefaultModel) != std::string_view::npos ? ContentFit::Certain : ContentFit::Possible;
}

std::uint64_t ThreeMfFacetsAbout(std::string_view, std::uint64_t size) { return size / 8; }

}  // namespace meshmill
