#pragma once
// Smooth normals by smoothing group, for files that name their groups (OBJ's "s"): a sink between a
// reader and a writer that gives each facet without normals of its own the normals of its group.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/filter/vertex_normals.h"
#include "core/mesh_sink.h"
#include "core/records.h"

namespace meshmill {

// Per facet, by its SmoothGroup: the file's own normals (HasNormals) pass as they are;
// kFlatGroup facets take their own facet normal at every corner and pass at once; the facets of a
// numbered group share vertex normals with the others of that group only, whatever the angle
// between them (a group decides instead of the crease); kCreaseDecides facets are smoothed together
// within creaseDegrees, as STL's are. Facets that wait for their normals pass at the end of their
// solid, group by group in the order the groups first appeared, each in file order, with their
// texture, UV and colours. Memory: VertexNormals' per facet of the solid that waits, plus about
// 200 bytes a facet that carries UV or colours; a solid of more than 64 groups holds the facets
// of the others at about 150 bytes each until its end.
class SmoothGroups final : public MeshSink {
public:
    SmoothGroups(MeshSink& next, double creaseDegrees, bool reference = false);
    ~SmoothGroups();

    void BeginFile(std::string_view source) override { next_.BeginFile(source); }
    void BeginSolid(const SolidInfo& solid) override;
    void DefineTexture(std::uint16_t id, const Material& material) override { next_.DefineTexture(id, material); }
    void Facet(const TFace& face) override;
    void EndSolid(const SolidInfo& solid) override;
    // A declared mesh's normals were made in its own coordinates; the matrix turns them.
    void Place(const SolidInfo& placed, std::uint32_t mesh, const Matrix34& matrix) override {
        next_.Place(placed, mesh, matrix);
    }
    void EndFile() override { next_.EndFile(); }

private:
    struct Group;

    MeshSink& next_;
    double creaseDegrees_;
    bool reference_;
    std::vector<std::unique_ptr<Group>> groups_;  // of this solid, in order of first appearance
    std::map<std::uint32_t, Group*> byNumber_;
    TFace flat_;
    TFace out_;  // a group's facet on its way out
};

}  // namespace meshmill
