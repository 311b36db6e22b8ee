#pragma once
// The seam between reading and writing: a reader reports each solid and its facets in file order,
// a writer turns them into output. Neither knows the other's format.

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/records.h"
#include "core/shortline.h"

namespace meshmill {

// What crosses the seam per solid; the run's settings are given to each stage when it is made.
struct SolidInfo {
    ShortLine Name;
    ShortLine Color;  // in POV-Ray's comma-separated form; empty when the solid has none
    // 0: an object, written where it stands. Any other number: a mesh used several times, whose
    // facets are declared once in its own coordinates and not drawn; MeshSink::Place puts copies
    // of it by that number.
    std::uint32_t Mesh = 0;
};

// Where a placement puts a declared mesh: the rows of the 4x3 matrix by which a row vector
// (x, y, z, 1) is multiplied, as POV-Ray's matrix takes them: m[0..2] are where the x axis goes,
// m[3..5] the y axis, m[6..8] the z axis, m[9..11] the move.
struct Matrix34 {
    std::array<Extended, 12> m{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};

    // A point under the matrix, each coordinate summed in the order of the axes.
    T3Pnt Apply(const T3Pnt& p) const noexcept {
        return {p.X * m[0] + p.Y * m[3] + p.Z * m[6] + m[9], p.X * m[1] + p.Y * m[4] + p.Z * m[7] + m[10],
                p.X * m[2] + p.Y * m[5] + p.Z * m[8] + m[11]};
    }
};

// What a facet's texture is made of. A render or STL file gives a colour only; a material file
// (OBJ's MTL, ...) may give more. Numbers are from 0 to 1 unless said otherwise.
struct Material {
    Material() = default;
    Material(const ShortLine& color) : Color(color) {}  // NOLINT: a plain colour is a material
    Material(const char* color) : Color(color) {}      // NOLINT

    ShortLine Name;   // as the file names it (an MTL's newmtl); empty for a plain colour
    ShortLine Color;  // the pigment, POV-Ray's "r,g,b"; empty: the solid's colour
    Extended Transmit = 0;  // 0 opaque, 1 clear
    // The finish, when the file gives one.
    bool HasFinish = false;
    Extended Ambient = 0;
    Extended Diffuse = 0.6;
    Extended Specular = 0;
    Extended Roughness = 0.05;
    Extended Metallic = 0;
    Extended Emission = 0;
    // An image for the pigment, mapped by the facets' UV: the file's path as the reader resolved
    // it (never written into the output as it is), with the texture's offset and scale in UV.
    std::string Image;
    // An image held inside the model file: its bytes, shared so that the material stays cheap to
    // copy; Image then only names it in messages.
    std::shared_ptr<const std::string> ImageBytes;
    T2Pnt ImageOffset{0, 0};
    T2Pnt ImageScale{1, 1};
};

class MeshSink {
public:
    // Once, before anything else; source names the input's format for the header ("render", "STL").
    virtual void BeginFile(std::string_view source) = 0;
    // The solid's name and colour as the reader found them.
    virtual void BeginSolid(const SolidInfo& solid) = 0;
    // Texture id is the material. Ids are 1, 2, 3, ... in the order of their definition, each
    // defined once per file, after BeginFile and before the first facet that carries it.
    virtual void DefineTexture(std::uint16_t id, const Material& material) = 0;
    // The facet's three normals and corners as read, and its texture (0: the solid's colour); the
    // face is reused for the next facet.
    virtual void Facet(const TFace& face) = 0;
    virtual void EndSolid(const SolidInfo& solid) = 0;
    // An object that is a copy of the mesh declared earlier as the solid whose SolidInfo::Mesh is
    // mesh (a declared mesh has at least one facet), under matrix, with placed's name and colour
    // (the colour of its facets without a texture). Outside any solid. Every filter passes it on,
    // turned as it turns the corners; a sink that never meets a declared mesh need not know it.
    virtual void Place(const SolidInfo& placed, std::uint32_t mesh, const Matrix34& matrix) {
        static_cast<void>(placed);
        static_cast<void>(mesh);
        static_cast<void>(matrix);
        throw std::logic_error("this sink does not place declared meshes");
    }
    // Once, after the last solid.
    virtual void EndFile() = 0;

protected:
    ~MeshSink() = default;
};

}  // namespace meshmill
