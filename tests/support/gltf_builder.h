#pragma once
// Small glTF files built in a test: one binary buffer that views and accessors are appended to,
// and the JSON around it, written as .gltf (buffer in a data URI or a file beside it) or .glb.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace meshmill::test {

constexpr int kByte = 5120, kUnsignedByte = 5121, kShort = 5122, kUnsignedShort = 5123, kUnsignedInt = 5125,
              kFloat = 5126;

inline std::string Base64(const std::string& bytes) {
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const auto n = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i]) << 16 |
                                                  static_cast<unsigned char>(bytes[i + 1]) << 8 |
                                                  static_cast<unsigned char>(bytes[i + 2]));
        for (int k = 18; k >= 0; k -= 6) out += digits[(n >> k) & 63];
    }
    if (i < bytes.size()) {
        std::uint32_t n = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i]) << 16);
        if (i + 1 < bytes.size()) n |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1]) << 8);
        out += digits[(n >> 18) & 63];
        out += digits[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? digits[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// The bytes of values as the file stores them (little-endian, as the machines the tests run on).
template <typename T>
std::string BytesOf(const std::vector<T>& values) {
    std::string bytes(values.size() * sizeof(T), '\0');
    if (!values.empty()) std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

class GltfBuilder {
public:
    using json = nlohmann::ordered_json;

    GltfBuilder() { doc["asset"] = {{"version", "2.0"}}; }

    // Bytes appended on a 4-byte boundary, as one buffer view; its index.
    int View(const std::string& bytes, std::size_t stride = 0) {
        while (bin.size() % 4 != 0) bin += '\0';
        json view = {{"buffer", 0}, {"byteOffset", bin.size()}, {"byteLength", bytes.size()}};
        if (stride != 0) view["byteStride"] = stride;
        bin += bytes;
        doc["bufferViews"].push_back(view);
        return static_cast<int>(doc["bufferViews"].size()) - 1;
    }

    int Accessor(int view, int componentType, const char* type, std::size_t count, bool normalized = false,
                 std::size_t offset = 0) {
        json accessor = {{"componentType", componentType}, {"type", type}, {"count", count}};
        if (view >= 0) accessor["bufferView"] = view;
        if (offset != 0) accessor["byteOffset"] = offset;
        if (normalized) accessor["normalized"] = true;
        doc["accessors"].push_back(accessor);
        return static_cast<int>(doc["accessors"].size()) - 1;
    }

    // A view and an accessor over it of tightly packed values.
    template <typename T>
    int Values(const std::vector<T>& values, int componentType, const char* type, std::size_t perElement,
               bool normalized = false) {
        return Accessor(View(BytesOf(values)), componentType, type, values.size() / perElement, normalized);
    }
    int Positions(const std::vector<float>& xyz) { return Values(xyz, kFloat, "VEC3", 3); }

    // A mesh of one primitive; its index.
    int Mesh(const json& primitive, const std::string& name = "") {
        json mesh = {{"primitives", json::array({primitive})}};
        if (!name.empty()) mesh["name"] = name;
        doc["meshes"].push_back(mesh);
        return static_cast<int>(doc["meshes"].size()) - 1;
    }

    int Node(const json& node) {
        doc["nodes"].push_back(node);
        return static_cast<int>(doc["nodes"].size()) - 1;
    }

    void Scene(const std::vector<int>& roots) { doc["scenes"].push_back({{"nodes", roots}}); }

    // The JSON with the buffer in a data URI, or named uri (for the caller to write bin there).
    std::string Gltf(const std::string& uri = "") const {
        json out = doc;
        if (!bin.empty()) {
            out["buffers"] = json::array({{{"byteLength", bin.size()},
                                           {"uri", uri.empty() ? "data:application/octet-stream;base64," + Base64(bin)
                                                               : uri}}});
        }
        return out.dump(1);
    }

    std::string Glb() const {
        json out = doc;
        if (!bin.empty()) out["buffers"] = json::array({{{"byteLength", bin.size()}}});
        std::string text = out.dump();
        while (text.size() % 4 != 0) text += ' ';
        std::string padded = bin;
        while (padded.size() % 4 != 0) padded += '\0';
        const auto word = [](std::uint32_t n) { return BytesOf(std::vector<std::uint32_t>{n}); };
        const std::size_t total = 12 + 8 + text.size() + (padded.empty() ? 0 : 8 + padded.size());
        std::string glb = "glTF" + word(2) + word(static_cast<std::uint32_t>(total));
        glb += word(static_cast<std::uint32_t>(text.size())) + "JSON" + text;
        if (!padded.empty()) glb += word(static_cast<std::uint32_t>(padded.size())) + std::string("BIN\0", 4) + padded;
        return glb;
    }

    json doc;
    std::string bin;
};

}  // namespace meshmill::test
