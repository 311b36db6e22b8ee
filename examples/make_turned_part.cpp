// Writes the example model: a turned spindle standing on a square base plate, two solids in the
// Render text format, z up, in millimetres. Every corner carries its own normal: around the axis
// the spindle is smooth, along its profile only where the profile says so.
//
// Usage: make_turned_part OUTPUT.slp

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

namespace {

struct Vec {
    double x, y, z;
};

Vec Normalized(Vec v) {
    double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / length, v.y / length, v.z / length};
}

struct Corner {
    Vec point, normal;
};

using Facet = std::array<Corner, 3>;

// Fixed six decimals through to_chars, so the file is the same in every locale. A tiny value is
// written as zero, never as "-0.000000".
std::string Number(double value) {
    if (std::fabs(value) < 5e-7) value = 0;
    char text[32];
    auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6).ptr;
    return std::string(text, end);
}

std::string Triple(const char* word, Vec v) {
    return std::string(word) + " " + Number(v.x) + " " + Number(v.y) + " " + Number(v.z);
}

void WriteSolid(std::string& out, const char* name, const char* color, const std::vector<Facet>& facets) {
    auto line = [&out](const std::string& text) { out += text + "\r\n"; };
    line(std::string("solid ") + name);
    line(std::string("color ") + color);
    for (const Facet& facet : facets) {
        line("facet");
        for (const Corner& c : facet) line("  " + Triple("normal", c.normal));
        line("  outer loop");
        for (const Corner& c : facet) line("    " + Triple("vertex", c.point));
        line("  endloop");
        line("endfacet");
    }
    line("endsolid");
}

// One point of the spindle's profile: radius and height. A sharp point is an edge of the part:
// each profile segment meeting there keeps its own normal.
struct ProfilePoint {
    double r, z;
    bool sharp;
};

std::vector<ProfilePoint> SpindleProfile() {
    std::vector<ProfilePoint> p = {
        {0, 8, true}, {18, 8, true}, {18, 13, true}, {16, 15, true},
    };
    // A cove from the foot up to the shaft: a quarter circle about (16, 23).
    for (int i = 1; i <= 4; ++i) {
        double a = std::numbers::pi * (1.5 - 0.125 * i);
        p.push_back({16 + 8 * std::cos(a), 23 + 8 * std::sin(a), false});
    }
    p.push_back({7, 38, true});
    p.push_back({11, 39, true});
    p.push_back({11, 42, true});
    // The knob: part of a sphere of radius 11 about (0, 53), from the collar to the axis.
    double start = -std::acos(6.0 / 11.0);
    for (int i = 0; i <= 6; ++i) {
        double a = start + (std::numbers::pi / 2 - start) * i / 6;
        p.push_back({11 * std::cos(a), 53 + 11 * std::sin(a), i == 0});
    }
    p.back().r = 0;
    return p;
}

// The outward normal, in the (r, z) plane, of the segment from a to b; the profile runs up the
// outside, so the material lies to its left.
std::array<double, 2> SegmentNormal(const ProfilePoint& a, const ProfilePoint& b) {
    double dr = b.r - a.r, dz = b.z - a.z, length = std::hypot(dr, dz);
    return {dz / length, -dr / length};
}

std::vector<Facet> Spindle(int sectors) {
    std::vector<ProfilePoint> profile = SpindleProfile();
    std::size_t n = profile.size();
    std::vector<std::array<double, 2>> segment;
    for (std::size_t i = 0; i + 1 < n; ++i) segment.push_back(SegmentNormal(profile[i], profile[i + 1]));

    // The normal of profile point i as seen from segment s (s is i - 1 or i).
    auto profileNormal = [&](std::size_t i, std::size_t s) -> std::array<double, 2> {
        if (profile[i].sharp) return segment[s];
        std::array<double, 2> a = segment[s], b = segment[s];
        if (i > 0 && i < n - 1) {
            a = segment[i - 1];
            b = segment[i];
        } else {
            b = {-a[0], a[1]};  // on the axis: the mirrored segment across it
        }
        double r = a[0] + b[0], z = a[1] + b[1], length = std::hypot(r, z);
        return {r / length, z / length};
    };
    auto corner = [&](std::size_t i, std::size_t s, int sector) {
        double angle = 2 * std::numbers::pi * sector / sectors;
        double c = std::cos(angle), sn = std::sin(angle);
        std::array<double, 2> nn = profileNormal(i, s);
        return Corner{{profile[i].r * c, profile[i].r * sn, profile[i].z}, Normalized({nn[0] * c, nn[0] * sn, nn[1]})};
    };

    std::vector<Facet> facets;
    for (std::size_t s = 0; s + 1 < n; ++s) {
        for (int k = 0; k < sectors; ++k) {
            Corner a = corner(s, s, k), b = corner(s, s, k + 1);
            Corner c = corner(s + 1, s, k + 1), d = corner(s + 1, s, k);
            // A segment that ends on the axis closes into a fan of single triangles.
            if (profile[s].r > 0) facets.push_back({a, b, c});
            if (profile[s + 1].r > 0) facets.push_back({profile[s].r > 0 ? a : b, c, d});
        }
    }
    return facets;
}

// A box with flat faces: every corner of a face has that face's normal.
std::vector<Facet> Plate(Vec low, Vec high) {
    auto pick = [&](int bits) {
        return Vec{bits & 1 ? high.x : low.x, bits & 2 ? high.y : low.y, bits & 4 ? high.z : low.z};
    };
    struct Face {
        Vec normal;
        std::array<int, 4> corners;  // counter-clockwise seen from outside
    };
    const Face faces[] = {
        {{0, 0, -1}, {0, 2, 3, 1}}, {{0, 0, 1}, {4, 5, 7, 6}}, {{0, -1, 0}, {0, 1, 5, 4}},
        {{0, 1, 0}, {2, 6, 7, 3}},  {{-1, 0, 0}, {0, 4, 6, 2}}, {{1, 0, 0}, {1, 3, 7, 5}},
    };
    std::vector<Facet> facets;
    for (const Face& f : faces) {
        std::array<Corner, 4> c;
        for (int i = 0; i < 4; ++i) c[i] = {pick(f.corners[i]), f.normal};
        facets.push_back({c[0], c[1], c[2]});
        facets.push_back({c[0], c[2], c[3]});
    }
    return facets;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: make_turned_part OUTPUT.slp\n", stderr);
        return 2;
    }
    std::string out = "Render data: a turned spindle on a base plate, z up, millimetres\r\n";
    WriteSolid(out, "Spindle", "0.85 0.6 0.2", Spindle(16));
    WriteSolid(out, "Base_Plate", "0.35 0.45 0.6", Plate({-30, -30, 0}, {30, 30, 8}));

    std::FILE* file = std::fopen(argv[1], "wb");
    if (file == nullptr || std::fwrite(out.data(), 1, out.size(), file) != out.size() || std::fclose(file) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
