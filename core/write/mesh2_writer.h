#pragma once
// The mesh2 form: per solid one object { mesh2 { vertex_vectors, [normal_vectors,] face_indices,
// [normal_indices] } } with the same pigment, rotation, manipulation, scale and translate lines
// as the union form. Corners (and normals) whose "0.0000" texts are alike are written once, each
// number in its compact text ("<1.5,0,-.25>"), the same number in fewer bytes for POV-Ray to
// read. A solid is held until its end, since the counts come first: its distinct vertices and
// normals by their coordinates' units (the text of the few beyond them) and three indices per
// facet (six with normals). Facets with a texture of their own index the solid's texture_list;
// the others keep the object's pigment. A facet with an image has uv_vectors and uv_indices; one
// with corner colours indexes a texture per distinct colour at each corner, so that POV-Ray
// interpolates them. The image wins, then the corners' colours. A declared mesh (SolidInfo::Mesh)
// is a mesh2 declared once, and each placement an object of it under its matrix.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/lines.h"
#include "core/mesh_sink.h"
#include "core/write/materials.h"
#include "core/write/object_blocks.h"
#include "core/numbers/text_cache.h"
#include "core/records.h"
#include "core/chunks.h"
#include "core/write/text_pool.h"
#include "core/write/vector_table.h"

namespace meshmill {

class Mesh2Writer final : public MeshSink {
public:
    // settings gives Rotate, Smooth (normals are written) and ManipString; reference finds and
    // writes every point by its text from the exact reference code, for checking. The run's text
    // cache serves the texture coordinates; points are written from their units.
    Mesh2Writer(LineFile& output, const TSolid& settings, TextCache& texts, bool declare = false,
                std::string_view unitedName = {}, bool reference = false)
        : output_(output), settings_(settings), texts_(texts), reference_(reference),
          blocks_(output, settings, declare, unitedName), images_(output) {}

    void BeginFile(std::string_view source) override { blocks_.Header(source); }
    void BeginSolid(const SolidInfo& solid) override;
    void DefineTexture(std::uint16_t id, const Material& material) override;
    void Facet(const TFace& face) override;
    void EndSolid(const SolidInfo& solid) override;
    void Place(const SolidInfo& placed, std::uint32_t mesh, const Matrix34& matrix) override {
        blocks_.Place(placed, mesh, matrix);
    }
    void EndFile() override { blocks_.End(); }

    const ObjectBlocks& Blocks() const noexcept { return blocks_; }
    // Where the images of materials go, and who hears of those that cannot be used.
    ImageTextures& Images() noexcept { return images_; }

private:
    // A face's entry in faceTextures_ that stands for three indices in cornerTextures_.
    static constexpr std::uint32_t kCorners = ~std::uint32_t{0};
    // A texture_list entry: a material (id * 2, + 1 for its image) or a corner colour.
    static constexpr std::uint32_t kColorEntry = std::uint32_t{1} << 31;

    using Triple = std::array<std::uint32_t, 3>;
    struct Key {
        VectorTable::Units units;
        std::uint64_t hash;
    };
    // What point is found by in its table; texts holds the texts of the points found by their text.
    Key KeyOf(const T3Pnt& point, TextPool& texts);
    // The numbers of the points met last in a table, by their values' bits: a closed mesh meets
    // each corner about six times, mostly soon after the first, and a number found here needs
    // neither units nor the table. An entry counts only in the solid it was made in.
    struct Recent {
        std::uint64_t significands[3];
        std::uint16_t exponents[3];
        std::uint32_t solid;   // BeginSolid's count when made; 0: never made
        std::uint32_t number;
    };
    static constexpr int kRecentBits = 12;
    // The number of a point in the vertices' (normal: the normals') table.
    std::uint32_t Look(const T3Pnt& point, bool normal);

    void WriteVectors(std::string_view keyword, const VectorTable& table, const TextPool& texts);
    void WriteUvVectors();
    void WriteIndices(std::string_view keyword, const Chunks<Triple, kMesh2FirstBits>& indices,
                      const std::vector<std::uint32_t>& textures = {});
    void WriteTextureList();
    // The place + 1 in the list of an entry, which is added when it is new.
    std::uint32_t MaterialPlace(std::uint16_t id, bool image);
    std::uint32_t ColorPlace(const TColor& color);

    LineFile& output_;
    const TSolid& settings_;
    TextCache& texts_;  // the run's
    bool reference_;    // every point by the exact reference code's text (for checking only)
    ObjectBlocks blocks_;
    VectorTable vertices_, normals_;
    // The compact texts of the points beyond the units (of every point in the reference run),
    // which the tables hold as {kByText, number of the text, 0}.
    TextPool vertexTexts_, normalTexts_;
    Chunks<Triple, kMesh2FirstBits> faces_, normalFaces_;  // one per facet
    std::vector<Recent> recentVertices_, recentNormals_;  // 2^kRecentBits each, once a solid begins
    std::uint32_t solids_ = 0;
    ImageTextures images_;
    std::vector<std::string> textureTexts_;            // by texture id - 1
    // The solid's textures: per texture id - 1 the place in the list + 1 of its colour and of its
    // image (0: not in it), the entries in list order, and per facet its place in the list + 1
    // (0: the object's pigment, kCorners: three in cornerTextures_); the last stays empty until
    // the solid's first facet with a texture.
    std::vector<std::uint32_t> listPlace_, listed_, faceTextures_, cornerTextures_;
    // The solid's distinct corner colours and their places + 1.
    TextPool colors_;
    std::vector<std::uint32_t> colorPlace_;
    // The solid's distinct UV texts and their indices per facet; empty until its first facet with
    // an image.
    TextPool uvs_;
    Chunks<Triple, kMesh2FirstBits> uvFaces_;
};

}  // namespace meshmill
