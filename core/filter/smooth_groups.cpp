#include "core/filter/smooth_groups.h"

#include <cmath>

namespace meshmill {

namespace {

// What VertexNormals does not carry: a facet's UV and colours.
struct Extra {
    bool hasUv = false, hasColors = false;
    T2Pnt uv[3];
    TColor colors[3];
};

}  // namespace

// One group's facets wait in their VertexNormals, which passes them through Restore to the next
// sink with what it does not carry put back; only facets go that way.
struct SmoothGroups::Group final : MeshSink {
    Group(MeshSink& next, std::uint32_t number, double crease, bool reference)
        : next(next), number(number), normals(*this, crease, reference) {}

    void BeginFile(std::string_view) override {}
    void BeginSolid(const SolidInfo&) override {}
    void DefineTexture(std::uint16_t, const Material&) override {}
    void Facet(const TFace& face) override {
        out = face;
        out.SmoothGroup = number;
        if (extra) {
            const Extra& extra = extras[passed];
            out.HasUv = extra.hasUv;
            out.HasColors = extra.hasColors;
            for (int c = 0; c < 3; ++c) out.Uv[c] = extra.uv[c], out.Colors[c] = extra.colors[c];
        }
        ++passed;
        next.Facet(out);
    }
    void EndSolid(const SolidInfo&) override {}
    void EndFile() override {}

    MeshSink& next;
    std::uint32_t number;
    VertexNormals normals;
    bool extra = false;         // a facet of the group has UV or colours
    std::vector<Extra> extras;  // then per facet
    std::size_t facets = 0, passed = 0;
    TFace out;
};

SmoothGroups::SmoothGroups(MeshSink& next, double creaseDegrees, bool reference)
    : next_(next), creaseDegrees_(creaseDegrees), reference_(reference) {}

SmoothGroups::~SmoothGroups() = default;

void SmoothGroups::BeginSolid(const SolidInfo& solid) {
    groups_.clear();
    byNumber_.clear();
    next_.BeginSolid(solid);
}

void SmoothGroups::Facet(const TFace& face) {
    if (face.HasNormals) {
        next_.Facet(face);
        return;
    }
    if (face.SmoothGroup == kFlatGroup) {
        // The facet's own normal at each corner, as VertexNormals computes it for a facet alone.
        flat_ = face;
        const T3Pnt* p = face.Vertices;
        const double ax = static_cast<double>(p[1].X - p[0].X), ay = static_cast<double>(p[1].Y - p[0].Y),
                     az = static_cast<double>(p[1].Z - p[0].Z);
        const double bx = static_cast<double>(p[2].X - p[0].X), by = static_cast<double>(p[2].Y - p[0].Y),
                     bz = static_cast<double>(p[2].Z - p[0].Z);
        double n[3] = {ay * bz - az * by, az * bx - ax * bz, ax * by - ay * bx};
        const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        if (!(length > 0) || !std::isfinite(length)) n[0] = n[1] = n[2] = 0;
        else
            for (double& v : n) v /= length;
        for (T3Pnt& normal : flat_.Normals) SetPoint(normal, n[0], n[1], n[2]);
        next_.Facet(flat_);
        return;
    }
    Group*& group = byNumber_[face.SmoothGroup];
    if (!group) {
        // A numbered group smooths across any angle; facets of no group keep the crease.
        const double crease = face.SmoothGroup == kCreaseDecides ? creaseDegrees_ : 180;
        groups_.push_back(std::make_unique<Group>(next_, face.SmoothGroup, crease, reference_));
        group = groups_.back().get();
        group->normals.BeginSolid(SolidInfo{});
    }
    if ((face.HasUv || face.HasColors) && !group->extra) {
        group->extra = true;
        group->extras.resize(group->facets);
    }
    if (group->extra) {
        Extra extra{face.HasUv, face.HasColors, {face.Uv[0], face.Uv[1], face.Uv[2]},
                    {face.Colors[0], face.Colors[1], face.Colors[2]}};
        group->extras.push_back(extra);
    }
    ++group->facets;
    group->normals.Facet(face);
}

void SmoothGroups::EndSolid(const SolidInfo& solid) {
    for (const auto& group : groups_) group->normals.EndSolid(solid);
    groups_.clear();
    byNumber_.clear();
    next_.EndSolid(solid);
}

}  // namespace meshmill
