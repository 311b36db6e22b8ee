#include "core/filter/smooth_groups.h"

#include <array>
#include <cmath>
#include <optional>

namespace meshmill {

namespace {

// What VertexNormals does not carry: a facet's UV and colours.
struct Extra {
    bool hasUv = false, hasColors = false;
    T2Pnt uv[3];
    TColor colors[3];
};

}  // namespace

// At most this many groups of a solid sum their facets as they arrive, each in a VertexNormals of
// its own (a dozen kilobytes and a megabyte of address space even for one facet); the facets of
// any further group wait as their corners and texture, and are summed at the end of the solid, one
// group after the other, so that a file of a group a face costs the bytes of its faces.
constexpr std::size_t kLiveGroups = 64;

// One group's facets wait in their VertexNormals (or, for a group beyond the live ones, as they
// are until its turn), which passes them through Restore to the next sink with what it does not
// carry put back; only facets go that way.
struct SmoothGroups::Group final : MeshSink {
    Group(MeshSink& next, TFace& out, std::uint32_t number, double crease, bool reference, bool live)
        : next(next), out(out), number(number), crease(crease), reference(reference) {
        if (live) Start();
    }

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

    void Start() {
        normals.emplace(*this, crease, reference);
        normals->BeginSolid(SolidInfo{});
    }
    void Take(const TFace& face) {
        if (normals) normals->Facet(face);
        else
            waiting.push_back({{face.Vertices[0], face.Vertices[1], face.Vertices[2]},
                               {face.Points[0], face.Points[1], face.Points[2]}, face.Texture, face.HasPoints});
    }
    // The group's facets summed and passed on.
    void End(const SolidInfo& solid) {
        if (!normals) {
            Start();
            TFace face;
            face.SmoothGroup = number;
            for (const Waiting& w : waiting) {
                for (int c = 0; c < 3; ++c) face.Vertices[c] = w.vertices[c], face.Points[c] = w.points[c];
                face.Texture = w.texture;
                face.HasPoints = w.hasPoints;
                normals->Facet(face);
            }
            std::vector<Waiting>().swap(waiting);
        }
        normals->EndSolid(solid);
        normals.reset();
    }

    struct Waiting {
        std::array<T3Pnt, 3> vertices;
        std::array<std::uint32_t, 3> points;
        std::uint16_t texture;
        bool hasPoints;
    };

    MeshSink& next;
    TFace& out;
    std::uint32_t number;
    double crease;
    bool reference;
    std::optional<VertexNormals> normals;
    std::vector<Waiting> waiting;  // a group beyond the live ones: its facets until the end
    bool extra = false;         // a facet of the group has UV or colours
    std::vector<Extra> extras;  // then per facet
    std::size_t facets = 0, passed = 0;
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
        groups_.push_back(
            std::make_unique<Group>(next_, out_, face.SmoothGroup, crease, reference_, groups_.size() < kLiveGroups));
        group = groups_.back().get();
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
    group->Take(face);
}

void SmoothGroups::EndSolid(const SolidInfo& solid) {
    for (const auto& group : groups_) group->End(solid);
    groups_.clear();
    byNumber_.clear();
    next_.EndSolid(solid);
}

}  // namespace meshmill
