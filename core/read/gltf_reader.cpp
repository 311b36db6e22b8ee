#include "core/read/gltf_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/convert.h"
#include "core/filter/vertex_normals.h"
#include "core/lines.h"
#include "core/mesh_sink.h"
#include "core/read/gltf_library.h"
#include "core/read/gltf_messages.h"
#include "core/run.h"
#include "core/write/colors.h"

namespace meshmill {

namespace {

// Column-major, as glTF writes its matrices: element (row, column) at column * 4 + row.
using Matrix = std::array<Extended, 16>;
constexpr Matrix kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

Matrix Times(const Matrix& a, const Matrix& b) {
    Matrix m{};
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            Extended sum = 0;
            for (int k = 0; k < 4; ++k) sum += a[k * 4 + r] * b[c * 4 + k];
            m[c * 4 + r] = sum;
        }
    return m;
}

bool AllFinite(const std::vector<double>& values) {
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// The base directory handed to tinygltf: a mark no URI starts with, so that the callbacks tell
// the model's folder from tinygltf's second try in the current directory, which is never read.
const std::string kFolderMark = "\x01";

// What the file callbacks know and found out.
// A binary file's BIN chunk, read by the callbacks straight from the input into its buffer: held
// once, not once in the file's bytes and again in the buffer tinygltf copies it to.
struct Chunk {
    LineFile* input = nullptr;  // stands at the chunk's first byte
    std::uint64_t length = 0;   // the chunk's, within the file
    std::uint64_t wanted = 0;   // the first buffer's byteLength, at most length
    bool taken = false;
};

// The URI the first buffer of a binary file is given, so that it is asked of the callbacks; no URI
// of a file is read by that name (a control byte is never inside the folder).
const std::string kChunkUri = "\x01" "BIN";

struct Files {
    std::string folder;          // the model's folder with its slash; empty: the current one
    Chunk chunk;
    std::string refused;         // the first URI that would leave the folder
    std::exception_ptr failure;  // the first read that failed
    std::vector<std::shared_ptr<const std::string>> dataImages;  // by image: a data URI's bytes
};

// The URI of a path tinygltf asks for, when it is in the model's folder.
std::optional<std::string> UriOf(const std::string& path) {
    if (path.size() < kFolderMark.size() + 1 || path.compare(0, kFolderMark.size(), kFolderMark) != 0 ||
        path[kFolderMark.size()] != '/')
        return std::nullopt;
    return path.substr(kFolderMark.size() + 1);
}

bool Exists(const std::string& path, void* user) {
    auto& files = *static_cast<Files*>(user);
    const std::optional<std::string> uri = UriOf(path);
    if (!uri) return false;
    if (*uri == kChunkUri && files.chunk.input) return !files.chunk.taken;
    if (!GltfUriInside(*uri)) {
        if (files.refused.empty()) files.refused = *uri;
        return false;
    }
    return true;  // whether it exists, the reading tells
}

std::string Expand(const std::string& path, void*) { return path; }

bool ReadFile(std::vector<unsigned char>* out, std::string* err, const std::string& path, void* user) {
    auto& files = *static_cast<Files*>(user);
    const std::optional<std::string> uri = UriOf(path);
    if (!uri) return false;
    try {
        if (*uri == kChunkUri && files.chunk.input) {
            if (files.chunk.taken) return false;
            files.chunk.taken = true;
            out->resize(static_cast<std::size_t>(files.chunk.wanted));
            if (files.chunk.input->ReadBytes(reinterpret_cast<char*>(out->data()), out->size()) != out->size())
                throw GltfNotValid("BIN chunk cut short");
            return true;
        }
        if (!GltfUriInside(*uri)) return false;
        ReadWholeFile(files.folder + *uri, *out);
        return true;
    } catch (...) {
        if (!files.failure) files.failure = std::current_exception();
        if (err) *err = "not read";
        return false;
    }
}

bool WriteFile(std::string*, const std::string&, const std::vector<unsigned char>&, void*) { return false; }

// Images are not decoded: the writers check and place them by their own bytes or paths. Only a
// data URI's bytes are kept, since tinygltf hands them over here alone; a buffer view's are read
// from its buffer once checked, and a file's by its path.
bool KeepImage(tinygltf::Image* image, const int index, std::string*, std::string*, int, int,
               const unsigned char* bytes, int size, void* user) {
    if (image->bufferView >= 0 || !image->uri.empty() || index < 0 || !bytes || size <= 0) return true;
    auto& images = static_cast<Files*>(user)->dataImages;
    if (images.size() <= static_cast<std::size_t>(index)) images.resize(static_cast<std::size_t>(index) + 1);
    images[static_cast<std::size_t>(index)] =
        std::make_shared<const std::string>(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
    return true;
}

std::string FolderOf(std::string_view name) {
    const std::size_t slash = name.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(name.substr(0, slash + 1));
}

// %XX sequences decoded, as a URI's path is.
std::string DecodedUri(std::string_view uri) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f') return (c | 0x20) - 'a' + 10;
        return -1;
    };
    std::string out;
    for (std::size_t i = 0; i < uri.size(); ++i) {
        if (uri[i] == '%' && i + 2 < uri.size() && hex(uri[i + 1]) >= 0 && hex(uri[i + 2]) >= 0) {
            out += static_cast<char>(hex(uri[i + 1]) * 16 + hex(uri[i + 2]));
            i += 2;
        } else {
            out += uri[i];
        }
    }
    return out;
}

std::uint32_t Little32(const char* bytes) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[i]);
    return v;
}

// A binary file's JSON with its first buffer pointed at the BIN chunk (kChunkUri), which the input
// then stands at; nothing when the file is laid out otherwise, so that tinygltf reads it whole and
// says what is wrong. What was read is appended to bytes either way.
std::optional<std::string> ChunkedJson(LineFile& input, std::string& bytes, Chunk& chunk) {
    const auto take = [&](std::size_t n) {
        const std::size_t at = bytes.size();
        bytes.resize(at + n);
        bytes.resize(at + input.ReadBytes(bytes.data() + at, n));
        return bytes.size() == at + n;
    };
    const std::optional<std::uint64_t> size = input.SizeAtOpen();
    if (!size || !take(20)) return std::nullopt;
    const std::uint64_t length = Little32(bytes.data() + 8), json = Little32(bytes.data() + 12);
    if (Little32(bytes.data() + 4) != 2 || length > *size || Little32(bytes.data() + 16) != 0x4E4F534Au || json == 0 ||
        20 + json + 8 > length || !take(static_cast<std::size_t>(json)) || !take(8))
        return std::nullopt;
    const char* head = bytes.data() + 20 + json;
    chunk.length = Little32(head);
    if (Little32(head + 4) != 0x004E4942u || chunk.length < 4 || chunk.length % 4 != 0 || 28 + json + chunk.length > length)
        return std::nullopt;
    nlohmann::json doc = nlohmann::json::parse(bytes.begin() + 20, bytes.begin() + 20 + static_cast<std::ptrdiff_t>(json),
                                               nullptr, false);
    if (!doc.is_object()) return std::nullopt;
    const auto buffers = doc.find("buffers");
    if (buffers == doc.end() || !buffers->is_array()) return std::nullopt;
    for (std::size_t i = 0; i < buffers->size(); ++i) {
        nlohmann::json& buffer = (*buffers)[i];
        if (!buffer.is_object()) return std::nullopt;
        if (buffer.contains("uri")) continue;
        // tinygltf would copy the chunk into every such buffer: a small file could ask for any
        // amount of memory.
        if (i > 0) throw GltfBufferWithoutUri(i);
        const auto wanted = buffer.find("byteLength");
        if (wanted == buffer.end() || !wanted->is_number_unsigned() || wanted->get<std::uint64_t>() > chunk.length)
            return std::nullopt;
        chunk.wanted = wanted->get<std::uint64_t>();
        buffer["uri"] = kChunkUri;
    }
    chunk.input = &input;
    std::string text = doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (text.size() > UINT_MAX) return std::nullopt;
    return text;
}

void Load(const ReadRun& run, Files& files, tinygltf::Model& model) {
    std::string bytes;
    tinygltf::TinyGLTF loader;
    loader.SetFsCallbacks({&Exists, &Expand, &ReadFile, &WriteFile, &files});
    loader.SetImageLoader(&KeepImage, &files);
    std::string err, warn;
    bool ok = false;
    if (run.input.Peek(4) == "glTF") {
        if (const std::optional<std::string> json = ChunkedJson(run.input, bytes, files.chunk)) {
            bytes.clear();
            bytes.shrink_to_fit();
            ok = loader.LoadASCIIFromString(&model, &err, &warn, json->data(), static_cast<unsigned>(json->size()),
                                            kFolderMark);
        } else {
            files.chunk = Chunk{};
            ReadAll(run.input, bytes);
            if (bytes.size() > UINT_MAX) throw GltfNotValid("larger than 4 GiB");
            ok = loader.LoadBinaryFromMemory(&model, &err, &warn, reinterpret_cast<const unsigned char*>(bytes.data()),
                                             static_cast<unsigned>(bytes.size()), kFolderMark);
        }
    } else {
        ReadAll(run.input, bytes);
        if (bytes.size() > UINT_MAX) throw GltfNotValid("larger than 4 GiB");
        ok = loader.LoadASCIIFromString(&model, &err, &warn, bytes.data(), static_cast<unsigned>(bytes.size()), kFolderMark);
    }
    if (files.failure) std::rethrow_exception(files.failure);
    if (!files.refused.empty()) throw GltfUriOutside(files.refused);
    if (!ok) {
        // tinygltf names the files it tried by the folder's mark, which the user never gave.
        for (std::size_t at; (at = err.find(kFolderMark + "/")) != std::string::npos;) err.erase(at, kFolderMark.size() + 1);
        throw GltfNotValid(err.empty() ? "unreadable" : err);
    }
    for (const std::string& extension : model.extensionsRequired)
        if (extension != "KHR_mesh_quantization") throw GltfExtensionRequired(extension);
}

// One accessor's values, checked against its buffer view and buffer once; read element by element.
struct Values {
    const unsigned char* data = nullptr;  // the first element; null: every value is zero
    std::size_t stride = 0;
    std::size_t count = 0;
    int components = 0;
    int componentType = 0;
    std::size_t componentBytes = 0;
    bool normalized = false;
    // A sparse accessor's replaced elements: their rising indices and their values.
    const unsigned char* sparseIndices = nullptr;
    int sparseIndexType = 0;
    std::size_t sparseIndexBytes = 0;
    const unsigned char* sparseValues = nullptr;
    std::size_t sparseCount = 0;

    // Component c of element i.
    Extended Get(std::size_t i, int c) const {
        const unsigned char* at = Element(i);
        return at ? Component(at + static_cast<std::size_t>(c) * componentBytes) : 0;
    }

    // An index accessor's element i (unsigned, never normalized).
    std::uint64_t Index(std::size_t i) const {
        const unsigned char* at = Element(i);
        return at ? Unsigned(at, componentType) : 0;
    }

    // Calls see(i) for every element that its bytes give: those of the view, then the replaced
    // ones; so that a check costs the file's bytes, not its declared count (the rest are zeros).
    template <typename See>
    void ForStored(See see) const {
        if (data)
            for (std::size_t i = 0; i < count; ++i) see(i);
        for (std::size_t k = 0; k < sparseCount; ++k)
            see(static_cast<std::size_t>(Unsigned(sparseIndices + k * sparseIndexBytes, sparseIndexType)));
    }
    // Whether some element is none of the stored ones, so zero.
    bool HasZeros() const { return !data && sparseCount < count; }

    // The component's bytes, little-endian, as many as its type has.
    static std::uint64_t Unsigned(const unsigned char* p, int type) {
        switch (type) {
        case TINYGLTF_COMPONENT_TYPE_BYTE:
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
            return p[0];
        case TINYGLTF_COMPONENT_TYPE_SHORT:
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
            return std::uint64_t{p[0]} | std::uint64_t{p[1]} << 8;
        default:
            return std::uint64_t{p[0]} | std::uint64_t{p[1]} << 8 | std::uint64_t{p[2]} << 16 |
                   std::uint64_t{p[3]} << 24;
        }
    }

private:
    const unsigned char* Element(std::size_t i) const {
        if (sparseCount > 0) {
            // The replaced ones rise, so a binary search finds element i among them.
            std::size_t low = 0, high = sparseCount;
            while (low < high) {
                const std::size_t mid = low + (high - low) / 2;
                const std::uint64_t index = Unsigned(sparseIndices + mid * sparseIndexBytes, sparseIndexType);
                if (index == i) return sparseValues + mid * componentBytes * static_cast<std::size_t>(components);
                if (index < i) low = mid + 1;
                else high = mid;
            }
        }
        return data ? data + i * stride : nullptr;
    }

    Extended Component(const unsigned char* p) const {
        const std::uint64_t bits = Unsigned(p, componentType);
        switch (componentType) {
        case TINYGLTF_COMPONENT_TYPE_FLOAT:
            return std::bit_cast<float>(static_cast<std::uint32_t>(bits));
        case TINYGLTF_COMPONENT_TYPE_BYTE: {
            const Extended v = static_cast<std::int8_t>(bits);
            return normalized ? std::max<Extended>(v / 127, -1) : v;
        }
        case TINYGLTF_COMPONENT_TYPE_SHORT: {
            const Extended v = static_cast<std::int16_t>(bits);
            return normalized ? std::max<Extended>(v / 32767, -1) : v;
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
            return normalized ? Extended(bits) / 255 : Extended(bits);
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
            return normalized ? Extended(bits) / 65535 : Extended(bits);
        default:
            return normalized ? Extended(bits) / 4294967295.0L : Extended(bits);
        }
    }
};

std::size_t ComponentBytes(int type) {
    switch (type) {
    case TINYGLTF_COMPONENT_TYPE_BYTE:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
        return 1;
    case TINYGLTF_COMPONENT_TYPE_SHORT:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
        return 2;
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
    case TINYGLTF_COMPONENT_TYPE_FLOAT:
        return 4;
    default:
        return 0;  // INT and DOUBLE are no accessor types of glTF 2.0
    }
}

bool IsIndexType(int type) {
    return type == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE || type == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT ||
           type == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT;
}

// Whether offset + stride * (count - 1) + element bytes fit into length (count at least 1).
bool Fits(std::uint64_t offset, std::uint64_t stride, std::uint64_t count, std::uint64_t element, std::uint64_t length) {
    const unsigned __int128 end = static_cast<unsigned __int128>(stride) * (count - 1) + offset + element;
    return end <= length;
}

class Accessors {
public:
    explicit Accessors(const tinygltf::Model& model) : model_(model) {}

    // types lists the allowed accessor types (TINYGLTF_TYPE_...), expected says them for a message.
    Values Check(int index, std::initializer_list<int> types, bool indices, const char* expected) const {
        if (index < 0 || static_cast<std::size_t>(index) >= model_.accessors.size())
            throw GltfNoSuch(GltfPart::Accessor, index);
        const auto number = static_cast<std::uint64_t>(index);
        const tinygltf::Accessor& accessor = model_.accessors[static_cast<std::size_t>(index)];
        Values v;
        v.componentType = accessor.componentType;
        v.componentBytes = ComponentBytes(accessor.componentType);
        v.normalized = accessor.normalized;
        if (std::find(types.begin(), types.end(), accessor.type) == types.end() || v.componentBytes == 0 ||
            (indices && (!IsIndexType(accessor.componentType) || accessor.normalized)))
            throw GltfAccessorType(number, expected);
        v.components = tinygltf::GetNumComponentsInType(static_cast<std::uint32_t>(accessor.type));
        v.count = accessor.count;
        const std::size_t element = v.componentBytes * static_cast<std::size_t>(v.components);
        if (accessor.bufferView >= 0) {
            const auto [view, bytes] = View(accessor.bufferView, number);
            v.stride = view->byteStride != 0 ? view->byteStride : element;
            if (v.count > 0 && !Fits(accessor.byteOffset, v.stride, v.count, element, view->byteLength))
                throw GltfAccessorPastBuffer(number);
            v.data = bytes + (v.count > 0 ? accessor.byteOffset : 0);
        }
        if (accessor.sparse.isSparse && accessor.sparse.count > 0) {
            v.sparseCount = static_cast<std::size_t>(accessor.sparse.count);
            v.sparseIndexType = accessor.sparse.indices.componentType;
            v.sparseIndexBytes = ComponentBytes(v.sparseIndexType);
            if (!IsIndexType(v.sparseIndexType)) throw GltfAccessorType(number, "UNSIGNED_BYTE/UNSIGNED_SHORT/UNSIGNED_INT");
            if (accessor.sparse.indices.byteOffset < 0 || accessor.sparse.values.byteOffset < 0)
                throw GltfAccessorPastBuffer(number);
            const auto [indexView, indexBytes] = View(accessor.sparse.indices.bufferView, number);
            if (!Fits(static_cast<std::uint64_t>(accessor.sparse.indices.byteOffset), v.sparseIndexBytes,
                      v.sparseCount, v.sparseIndexBytes, indexView->byteLength))
                throw GltfAccessorPastBuffer(number);
            const auto [valueView, valueBytes] = View(accessor.sparse.values.bufferView, number);
            if (!Fits(static_cast<std::uint64_t>(accessor.sparse.values.byteOffset), element, v.sparseCount,
                      element, valueView->byteLength))
                throw GltfAccessorPastBuffer(number);
            v.sparseIndices = indexBytes + accessor.sparse.indices.byteOffset;
            v.sparseValues = valueBytes + accessor.sparse.values.byteOffset;
            std::uint64_t last = 0;
            for (std::size_t k = 0; k < v.sparseCount; ++k) {
                const std::uint64_t at = Values::Unsigned(v.sparseIndices + k * v.sparseIndexBytes, v.sparseIndexType);
                if (k > 0 && at <= last) throw GltfSparseNotRising(number);
                if (at >= v.count) throw GltfIndexOutOfRange(number, at, v.count);
                last = at;
            }
        }
        return v;
    }

private:
    // A buffer view that lies within its buffer, and its first byte.
    std::pair<const tinygltf::BufferView*, const unsigned char*> View(int index, std::uint64_t accessor) const {
        if (index < 0 || static_cast<std::size_t>(index) >= model_.bufferViews.size())
            throw GltfAccessorMissing(accessor);
        const tinygltf::BufferView& view = model_.bufferViews[static_cast<std::size_t>(index)];
        if (view.buffer < 0 || static_cast<std::size_t>(view.buffer) >= model_.buffers.size())
            throw GltfAccessorMissing(accessor);
        const std::vector<unsigned char>& data = model_.buffers[static_cast<std::size_t>(view.buffer)].data;
        if (view.byteOffset > data.size() || view.byteLength > data.size() - view.byteOffset)
            throw GltfAccessorPastBuffer(accessor);
        return {&view, data.data() + view.byteOffset};
    }

    const tinygltf::Model& model_;
};

// A primitive of triangles, checked whole before anything of its object is written.
struct Primitive {
    int mode = TINYGLTF_MODE_TRIANGLES;
    int material = -1;
    Values position, normal, uv, color, indices;
    bool hasNormal = false, hasUv = false, hasColor = false, indexed = false;
    std::size_t corners = 0;  // the indices, or the vertices when there are none

    std::uint64_t Triangles() const {
        if (mode == TINYGLTF_MODE_TRIANGLES) return corners / 3;
        return corners >= 3 ? corners - 2 : 0;
    }
};

// A node's placement: the transform of its points, that of its normals (the inverse transpose of
// the upper 3x3, by its cofactors, the sign made positive), and whether it mirrors.
struct Placement {
    Matrix points;
    std::array<Extended, 9> normals;  // row-major
    bool mirrors = false;
    bool identity = false;  // most nodes do not move their mesh

    explicit Placement(const Matrix& m) : points(m), identity(m == kIdentity) {
        auto a = [&](int r, int c) { return m[c * 4 + r]; };
        const Extended c00 = a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1);
        const Extended c01 = a(1, 2) * a(2, 0) - a(1, 0) * a(2, 2);
        const Extended c02 = a(1, 0) * a(2, 1) - a(1, 1) * a(2, 0);
        const Extended c10 = a(0, 2) * a(2, 1) - a(0, 1) * a(2, 2);
        const Extended c11 = a(0, 0) * a(2, 2) - a(0, 2) * a(2, 0);
        const Extended c12 = a(0, 1) * a(2, 0) - a(0, 0) * a(2, 1);
        const Extended c20 = a(0, 1) * a(1, 2) - a(0, 2) * a(1, 1);
        const Extended c21 = a(0, 2) * a(1, 0) - a(0, 0) * a(1, 2);
        const Extended c22 = a(0, 0) * a(1, 1) - a(0, 1) * a(1, 0);
        const Extended det = a(0, 0) * c00 + a(0, 1) * c01 + a(0, 2) * c02;
        mirrors = det < 0;
        const Extended sign = mirrors ? -1 : 1;
        normals = {sign * c00, sign * c01, sign * c02, sign * c10, sign * c11, sign * c12,
                   sign * c20, sign * c21, sign * c22};
    }

    void Point(T3Pnt& to, Extended x, Extended y, Extended z) const {
        // What the identity's products and sums give: each value itself, a negative zero made positive.
        if (identity) {
            SetPoint(to, x + 0, y + 0, z + 0);
            return;
        }
        const Matrix& m = points;
        to.X = m[0] * x + m[4] * y + m[8] * z + m[12];
        to.Y = m[1] * x + m[5] * y + m[9] * z + m[13];
        to.Z = m[2] * x + m[6] * y + m[10] * z + m[14];
    }

    void Normal(T3Pnt& to, Extended x, Extended y, Extended z) const {
        const auto& n = normals;
        Extended nx = n[0] * x + n[1] * y + n[2] * z;
        Extended ny = n[3] * x + n[4] * y + n[5] * z;
        Extended nz = n[6] * x + n[7] * y + n[8] * z;
        const Extended length = std::sqrt(nx * nx + ny * ny + nz * nz);
        if (length > 0 && std::isfinite(length)) {
            nx /= length;
            ny /= length;
            nz /= length;
        }
        SetPoint(to, nx, ny, nz);
    }
};

class Reader {
public:
    Reader(const ReadRun& run, const tinygltf::Model& model, std::string folder,
           std::vector<std::shared_ptr<const std::string>> dataImages)
        : run_(run), model_(model), accessors_(model), folder_(std::move(folder)), checked_(model.meshes.size()),
          imageBytes_(std::move(dataImages)), textureOf_(model.materials.size()), uses_(model.meshes.size()),
          declared_(model.meshes.size()) {
        if (run.options.output.smooth)
            normals_.emplace(run.sink, run.options.stl.creaseDegrees, run.state.Reference());
    }

    void Read() {
        run_.sink.BeginFile("glTF");
        const int wanted = run_.options.gltf.scene;
        std::vector<std::vector<int>> scenes;  // the root nodes of each scene read
        if (wanted == GltfOptions::kAllScenes) {
            for (const tinygltf::Scene& scene : model_.scenes) scenes.push_back(scene.nodes);
        } else if (model_.scenes.empty()) {
            if (wanted >= 0) throw GltfNoSuch(GltfPart::Scene, wanted);
            scenes.push_back(Roots());
        } else {
            const int index = wanted >= 0 ? wanted : model_.defaultScene >= 0 ? model_.defaultScene : 0;
            if (static_cast<std::size_t>(index) >= model_.scenes.size()) throw GltfNoSuch(GltfPart::Scene, index);
            scenes.push_back(model_.scenes[static_cast<std::size_t>(index)].nodes);
        }
        // The hierarchy is checked whole (references, loops, transforms) before its first object,
        // and counts how many nodes use each mesh over every scene read.
        for (const std::vector<int>& roots : scenes) Walk(roots, false);
        DeclareShared();
        for (const std::vector<int>& roots : scenes) Walk(roots, true);
        run_.sink.EndFile();
    }

private:
    // A file without scenes: every node that is no other's child, in file order.
    std::vector<int> Roots() const {
        std::vector<char> child(model_.nodes.size());
        for (const tinygltf::Node& node : model_.nodes)
            for (int c : node.children)
                if (c >= 0 && static_cast<std::size_t>(c) < child.size()) child[static_cast<std::size_t>(c)] = 1;
        std::vector<int> roots;
        for (std::size_t i = 0; i < child.size(); ++i)
            if (!child[i]) roots.push_back(static_cast<int>(i));
        return roots;
    }

    // Depth first in file order, with a stack of its own: a file's hierarchy may be deep.
    void Walk(const std::vector<int>& roots, bool write) {
        std::vector<char> reached(model_.nodes.size());
        struct Step {
            int node;
            Matrix parent;
        };
        std::vector<Step> stack;
        for (auto root = roots.rbegin(); root != roots.rend(); ++root) stack.push_back({*root, kIdentity});
        while (!stack.empty()) {
            const Step step = stack.back();
            stack.pop_back();
            if (step.node < 0 || static_cast<std::size_t>(step.node) >= model_.nodes.size())
                throw GltfNoSuch(GltfPart::Node, step.node);
            const auto index = static_cast<std::size_t>(step.node);
            if (reached[index]) throw GltfNodeTwice(index);
            reached[index] = 1;
            const tinygltf::Node& node = model_.nodes[index];
            const Matrix world = Times(step.parent, Local(node, index));
            if (!std::all_of(world.begin(), world.end(), [](Extended v) { return std::isfinite(v); }))
                throw GltfTransformInvalid(index);
            if (node.mesh >= 0) {
                if (write) Object(node, index, world);
                else if (static_cast<std::size_t>(node.mesh) < uses_.size()) ++uses_[static_cast<std::size_t>(node.mesh)];
            }
            for (auto c = node.children.rbegin(); c != node.children.rend(); ++c) stack.push_back({*c, world});
        }
    }

    static Matrix Local(const tinygltf::Node& node, std::size_t index) {
        if (!AllFinite(node.matrix) || !AllFinite(node.translation) || !AllFinite(node.rotation) ||
            !AllFinite(node.scale))
            throw GltfTransformInvalid(index);
        if (!node.matrix.empty()) {
            if (node.matrix.size() != 16) throw GltfTransformInvalid(index);
            Matrix m;
            std::copy(node.matrix.begin(), node.matrix.end(), m.begin());
            return m;
        }
        if ((!node.translation.empty() && node.translation.size() != 3) ||
            (!node.rotation.empty() && node.rotation.size() != 4) || (!node.scale.empty() && node.scale.size() != 3))
            throw GltfTransformInvalid(index);
        Matrix t = kIdentity, r = kIdentity, s = kIdentity;
        if (!node.translation.empty())
            for (int i = 0; i < 3; ++i) t[12 + i] = node.translation[static_cast<std::size_t>(i)];
        if (!node.scale.empty())
            for (int i = 0; i < 3; ++i) s[i * 5] = node.scale[static_cast<std::size_t>(i)];
        if (!node.rotation.empty()) {
            Extended x = node.rotation[0], y = node.rotation[1], z = node.rotation[2], w = node.rotation[3];
            const Extended length = std::sqrt(x * x + y * y + z * z + w * w);
            if (!(length > 0)) throw GltfTransformInvalid(index);
            x /= length;
            y /= length;
            z /= length;
            w /= length;
            r = {1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w), 0,
                 2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w), 0,
                 2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y), 0,
                 0, 0, 0, 1};
        }
        return Times(t, Times(r, s));
    }

    // A mesh's primitives, its triangles, and the sink its facets go to: the file's own normals go
    // as they are; a mesh without them everywhere gets computed ones. Its materials are defined
    // here, before its solid begins, so a writer never meets one inside it.
    struct Ready {
        std::vector<Primitive>* primitives;
        std::uint64_t triangles = 0;
        MeshSink* sink;
    };
    Ready Prepare(std::size_t meshIndex) {
        Ready ready{&Checked(meshIndex), 0, &run_.sink};
        bool allNormals = true;
        for (const Primitive& p : *ready.primitives) {
            ready.triangles += p.Triangles();
            allNormals = allNormals && p.hasNormal;
        }
        if (ready.triangles == 0) return ready;
        for (const Primitive& p : *ready.primitives) TextureOf(p.material);
        if (normals_ && !allNormals) ready.sink = &*normals_;
        return ready;
    }

    // A mesh that two or more nodes use is declared once in its own coordinates (numbered 1, 2,
    // ... in the order of the meshes), so POV-Ray holds its triangles once; each node then places
    // it by its whole matrix. A mesh used once keeps its corners under the transform.
    void DeclareShared() {
        std::uint32_t number = 0;
        SolidInfo& solid = run_.solid;
        const Placement own(kIdentity);
        for (std::size_t i = 0; i < uses_.size(); ++i) {
            if (uses_[i] < 2) continue;
            const Ready ready = Prepare(i);
            if (ready.triangles == 0) continue;
            declared_[i] = ++number;
            const std::string& name = model_.meshes[i].name;
            solid.Name = ShortLine(std::string_view(name.empty() ? "mesh " + std::to_string(i) : name)
                                       .substr(0, ShortLine::Capacity));
            solid.Color = ShortLine();  // the placements' colour
            solid.Mesh = number;
            run_.state.BeginSolid(solid.Name);
            ready.sink->BeginSolid(solid);
            for (const Primitive& p : *ready.primitives) Emit(ready.sink, p, own, false);
            ready.sink->EndSolid(solid);
            run_.state.EndSolid();
        }
        solid.Mesh = 0;
    }

    // One object per node with a mesh, named after the node, else its mesh.
    void Object(const tinygltf::Node& node, std::size_t nodeIndex, const Matrix& world) {
        if (static_cast<std::size_t>(node.mesh) >= model_.meshes.size()) throw GltfNoSuch(GltfPart::Mesh, node.mesh);
        const auto meshIndex = static_cast<std::size_t>(node.mesh);
        const tinygltf::Mesh& mesh = model_.meshes[meshIndex];
        const Ready ready = Prepare(meshIndex);
        if (ready.triangles == 0) return;

        std::string name = !node.name.empty() ? node.name : !mesh.name.empty() ? mesh.name : "node " + std::to_string(nodeIndex);
        const Placement place(world);
        node_ = nodeIndex;
        if (declared_[meshIndex] != 0) {
            SolidInfo placed;
            placed.Name = ShortLine(std::string_view(name).substr(0, ShortLine::Capacity));
            placed.Color = run_.options.stl.color;
            run_.state.BeginSolid(placed.Name);
            // The corners are not written, but bound the run and are checked as if they were.
            for (const Primitive& p : *ready.primitives) Emit(nullptr, p, place, true);
            // glTF's column-major 4x4 holds the rows for row vectors in its first three columns.
            Matrix34 matrix;
            for (std::size_t r = 0; r < 4; ++r)
                for (std::size_t c = 0; c < 3; ++c) matrix.m[3 * r + c] = world[4 * r + c];
            ready.sink->Place(placed, declared_[meshIndex], matrix);
            run_.state.EndSolid();
            return;
        }
        SolidInfo& solid = run_.solid;
        solid.Name = ShortLine(std::string_view(name).substr(0, ShortLine::Capacity));
        solid.Color = run_.options.stl.color;
        run_.state.BeginSolid(solid.Name);
        ready.sink->BeginSolid(solid);
        for (const Primitive& p : *ready.primitives) Emit(ready.sink, p, place, true);
        ready.sink->EndSolid(solid);
        run_.state.EndSolid();
    }

    // A mesh's primitives, checked once however many nodes place it.
    std::vector<Primitive>& Checked(std::size_t meshIndex) {
        if (checked_[meshIndex]) return *checked_[meshIndex];
        const tinygltf::Mesh& mesh = model_.meshes[meshIndex];
        std::vector<Primitive> primitives;
        for (std::size_t k = 0; k < mesh.primitives.size(); ++k) {
            const tinygltf::Primitive& source = mesh.primitives[k];
            if (source.extensions.count("KHR_draco_mesh_compression")) throw GltfDracoMesh(meshIndex);
            if (source.mode < TINYGLTF_MODE_TRIANGLES || source.mode > TINYGLTF_MODE_TRIANGLE_FAN) {
                if (run_.options.warnings) WarnGltfPrimitiveSkipped(*run_.options.warnings, meshIndex, k, source.mode);
                continue;
            }
            const auto attribute = [&](const char* name) {
                const auto at = source.attributes.find(name);
                return at == source.attributes.end() ? -1 : at->second;
            };
            const int position = attribute("POSITION");
            if (position < 0) {
                if (run_.options.warnings) WarnGltfNoPositions(*run_.options.warnings, meshIndex, k);
                continue;
            }
            Primitive p;
            p.mode = source.mode;
            p.material = source.material;
            if (p.material >= 0 && static_cast<std::size_t>(p.material) >= model_.materials.size())
                throw GltfNoSuch(GltfPart::Material, p.material);
            p.position = accessors_.Check(position, {TINYGLTF_TYPE_VEC3}, false, "VEC3");
            const std::size_t vertices = p.position.count;
            Finite(p.position, position);
            const auto optional = [&](const char* name, std::initializer_list<int> types, const char* expected,
                                      Values& into) {
                const int index = attribute(name);
                if (index < 0) return false;
                into = accessors_.Check(index, types, false, expected);
                if (into.count != vertices)
                    throw GltfAccessorCount(static_cast<std::uint64_t>(index), into.count, vertices);
                Finite(into, index);
                return true;
            };
            p.hasNormal = optional("NORMAL", {TINYGLTF_TYPE_VEC3}, "VEC3", p.normal);
            p.hasUv = optional("TEXCOORD_0", {TINYGLTF_TYPE_VEC2}, "VEC2", p.uv);
            p.hasColor = optional("COLOR_0", {TINYGLTF_TYPE_VEC3, TINYGLTF_TYPE_VEC4}, "VEC3/VEC4", p.color);
            p.corners = vertices;
            if (source.indices >= 0) {
                p.indexed = true;
                p.indices = accessors_.Check(source.indices, {TINYGLTF_TYPE_SCALAR}, true,
                                             "SCALAR UNSIGNED_BYTE/UNSIGNED_SHORT/UNSIGNED_INT");
                p.corners = p.indices.count;
                const auto check = [&](std::uint64_t at) {
                    if (at >= vertices) throw GltfIndexOutOfRange(static_cast<std::uint64_t>(source.indices), at, vertices);
                };
                p.indices.ForStored([&](std::size_t i) { check(p.indices.Index(i)); });
                if (p.indices.HasZeros()) check(0);
            }
            primitives.push_back(p);
        }
        checked_[meshIndex] = std::move(primitives);
        return *checked_[meshIndex];
    }

    // Every value stored for the accessor is finite (the others are zeros).
    static void Finite(const Values& values, int accessor) {
        values.ForStored([&](std::size_t i) {
            for (int c = 0; c < values.components; ++c)
                if (!std::isfinite(values.Get(i, c))) throw GltfNotFinite(static_cast<std::uint64_t>(accessor));
        });
    }

    // The texture id of a material, defined where it is first used; 0: none (the object's colour).
    std::uint16_t TextureOf(int material) {
        if (material < 0) return 0;
        std::uint16_t& id = textureOf_[static_cast<std::size_t>(material)];
        if (id != 0) return id;
        if (textures_ == std::numeric_limits<std::uint16_t>::max()) throw GltfTooManyMaterials();
        id = ++textures_;
        run_.sink.DefineTexture(id, MaterialOf(static_cast<std::size_t>(material)));
        return id;
    }

    // glTF's metallic-roughness model in POV-Ray's terms: the base colour's alpha as transmit
    // where the alpha mode blends (or masks it below the cut-off); metallic as it is; POV-Ray's
    // highlight roughness as the square of glTF's (its highlight spreads as the square does), at
    // least 0.0005, and a specular highlight as bright as the reflectance makes it; the brightest
    // emissive channel as
    // emission; the base colour image, or else the emissive one of a material that glows.
    Material MaterialOf(std::size_t index) {
        const tinygltf::Material& source = model_.materials[index];
        const tinygltf::PbrMetallicRoughness& pbr = source.pbrMetallicRoughness;
        Material m;
        m.Name = ShortLine(std::string_view(source.name).substr(0, ShortLine::Capacity));
        const auto factor = [&](std::size_t i) -> Extended {
            const Extended v = i < pbr.baseColorFactor.size() ? pbr.baseColorFactor[i] : 1;
            return std::isfinite(v) ? std::clamp<Extended>(v, 0, 1) : 1;
        };
        m.Color = ColorOfFractions(factor(0), factor(1), factor(2));
        if (source.alphaMode == "BLEND") m.Transmit = 1 - factor(3);
        else if (source.alphaMode == "MASK") m.Transmit = factor(3) < source.alphaCutoff ? 1 : 0;
        const auto unit = [](double v) -> Extended { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 1; };
        // Glass as Blender writes it: the share of light the surface lets through, POV-Ray's
        // transmit too (glTF's is tinted by the colour, POV-Ray's transmit is not).
        const auto glass = source.extensions.find("KHR_materials_transmission");
        if (glass != source.extensions.end() && glass->second.IsObject() && glass->second.Has("transmissionFactor")) {
            const tinygltf::Value& share = glass->second.Get("transmissionFactor");
            if (share.IsNumber()) m.Transmit = 1 - (1 - m.Transmit) * (1 - unit(share.GetNumberAsDouble()));
        }
        m.HasFinish = true;
        m.Metallic = unit(pbr.metallicFactor);
        const Extended roughness = unit(pbr.roughnessFactor);
        m.Roughness = std::max<Extended>(roughness * roughness, 0.0005L);
        // What the surface reflects head-on: 4 % for a dielectric (glTF's index of refraction 1.5),
        // all of it for a metal (tinted by its colour: POV-Ray's metallic). POV-Ray's highlight is
        // not normalised, so its peak is that reflectance times a normalised Blinn-Phong lobe's,
        // (n + 8) / 8 with n = 1 / roughness, at most 1; it fades out towards glTF's roughness 1,
        // whose light POV-Ray's diffuse stands for. A rough plastic keeps its colour.
        const Extended reflectance = 0.04L + 0.96L * m.Metallic;
        m.Specular = std::min<Extended>(1, reflectance * (1 / m.Roughness + 8) / 8) * (1 - roughness);
        Extended emission = 0;
        for (double e : source.emissiveFactor) emission = std::max<Extended>(emission, unit(e));
        m.Emission = emission;
        // Blender writes an Emission shader fed by an image as an emissive texture without a base
        // colour image: that image is what the surface shows.
        const bool glows = pbr.baseColorTexture.index < 0 && emission > 0;
        const tinygltf::TextureInfo& image = glows ? source.emissiveTexture : pbr.baseColorTexture;
        SetImage(m, image.index);
        if (!m.Image.empty()) TextureTransform(m, image, index);
        return m;
    }

    // KHR_texture_transform, as Blender writes its Mapping node: the image looked up at
    // uv * scale + offset, in POV-Ray's v (upwards) at the offset 1 - scale - offset. A rotation
    // is no offset and scale: the transform is then left out with a warning.
    void TextureTransform(Material& m, const tinygltf::TextureInfo& info, std::size_t material) {
        const auto found = info.extensions.find("KHR_texture_transform");
        if (found == info.extensions.end() || !found->second.IsObject()) return;
        const tinygltf::Value& transform = found->second;
        const auto pair = [&](const char* key, T2Pnt absent) {
            if (!transform.Has(key)) return absent;
            const tinygltf::Value& v = transform.Get(key);
            if (!v.IsArray() || v.ArrayLen() != 2 || !v.Get(0).IsNumber() || !v.Get(1).IsNumber()) return absent;
            const double u = v.Get(0).GetNumberAsDouble(), w = v.Get(1).GetNumberAsDouble();
            return std::isfinite(u) && std::isfinite(w) ? T2Pnt{u, w} : absent;
        };
        if (transform.Has("rotation") && transform.Get("rotation").IsNumber() &&
            transform.Get("rotation").GetNumberAsDouble() != 0) {
            if (run_.options.warnings) WarnGltfTextureRotated(*run_.options.warnings, material);
            return;
        }
        const T2Pnt offset = pair("offset", {0, 0}), scale = pair("scale", {1, 1});
        m.ImageScale = scale;
        m.ImageOffset = {offset.U, 1 - scale.V - offset.V};
    }

    // The base colour image: a file beside the model by its path, or the bytes held in the file
    // (a data URI or a buffer view), named "#N" after the image's index in messages.
    void SetImage(Material& m, int texture) {
        if (texture < 0) return;
        if (static_cast<std::size_t>(texture) >= model_.textures.size()) throw GltfNoSuch(GltfPart::Texture, texture);
        const int source = model_.textures[static_cast<std::size_t>(texture)].source;
        if (source < 0) return;
        const auto index = static_cast<std::size_t>(source);
        if (index >= model_.images.size()) throw GltfNoSuch(GltfPart::Image, source);
        const tinygltf::Image& image = model_.images[index];
        if (!image.uri.empty()) {
            const std::string uri = DecodedUri(image.uri);
            if (!GltfUriInside(uri)) throw GltfUriOutside(image.uri);
            m.Image = folder_ + uri;
            return;
        }
        if (imageBytes_.size() <= index) imageBytes_.resize(index + 1);
        std::shared_ptr<const std::string>& bytes = imageBytes_[index];
        if (!bytes) bytes = std::make_shared<const std::string>(EmbeddedBytes(image, index));
        m.Image = "#" + std::to_string(index);
        m.ImageBytes = bytes;
    }

    // A buffer view's bytes (a data URI's are kept as tinygltf decodes it; one of none is empty).
    std::string EmbeddedBytes(const tinygltf::Image& image, std::size_t index) {
        if (image.bufferView < 0) return {};
        const auto viewIndex = static_cast<std::size_t>(image.bufferView);
        if (viewIndex >= model_.bufferViews.size()) throw GltfImagePastBuffer(index);
        const tinygltf::BufferView& view = model_.bufferViews[viewIndex];
        if (view.buffer < 0 || static_cast<std::size_t>(view.buffer) >= model_.buffers.size())
            throw GltfImagePastBuffer(index);
        const std::vector<unsigned char>& data = model_.buffers[static_cast<std::size_t>(view.buffer)].data;
        if (view.byteOffset > data.size() || view.byteLength > data.size() - view.byteOffset)
            throw GltfImagePastBuffer(index);
        const auto* first = reinterpret_cast<const char*>(data.data()) + view.byteOffset;
        return std::string(first, view.byteLength);
    }

    // The primitive's facets under place into sink; none: only the corners, to bound and check.
    // widen: the corners are drawn where they are (a declared mesh's are not).
    void Emit(MeshSink* sink, const Primitive& p, const Placement& place, bool widen) {
        face_.Texture = TextureOf(p.material);
        // Flat output writes no normals: they are not placed.
        face_.HasNormals = p.hasNormal && run_.options.output.smooth;
        face_.HasUv = p.hasUv;
        face_.HasColors = p.hasColor;
        const auto vertex = [&](std::size_t k) { return p.indexed ? p.indices.Index(k) : k; };
        const std::size_t n = p.corners;
        if (p.mode == TINYGLTF_MODE_TRIANGLES) {
            for (std::size_t k = 0; k + 2 < n; k += 3) Facet(sink, p, place, widen, vertex(k), vertex(k + 1), vertex(k + 2));
        } else if (p.mode == TINYGLTF_MODE_TRIANGLE_STRIP) {
            // Every other triangle turns the other way round; its first two corners swap back.
            for (std::size_t k = 0; k + 2 < n; ++k)
                if (k % 2 == 0) Facet(sink, p, place, widen, vertex(k), vertex(k + 1), vertex(k + 2));
                else Facet(sink, p, place, widen, vertex(k), vertex(k + 2), vertex(k + 1));
        } else {
            const std::size_t hub = vertex(0);
            for (std::size_t k = 1; k + 1 < n; ++k) Facet(sink, p, place, widen, vertex(k), vertex(k + 1), hub);
        }
    }

    void Facet(MeshSink* sink, const Primitive& p, const Placement& place, bool widen, std::size_t a, std::size_t b,
               std::size_t c) {
        // A mirroring transform turns the corners' order round; swapping two turns it back.
        const std::size_t corners[3] = {a, place.mirrors ? c : b, place.mirrors ? b : c};
        for (int i = 0; i < 3; ++i) {
            const std::size_t v = corners[i];
            place.Point(face_.Vertices[i], p.position.Get(v, 0), p.position.Get(v, 1), p.position.Get(v, 2));
            const T3Pnt& at = face_.Vertices[i];
            // Finite values through a finite transform may still leave the range.
            if (!std::isfinite(at.X) || !std::isfinite(at.Y) || !std::isfinite(at.Z)) throw GltfTransformInvalid(node_);
            if (widen) run_.state.Widen(at);
            if (!sink) continue;
            if (face_.HasNormals)
                place.Normal(face_.Normals[i], p.normal.Get(v, 0), p.normal.Get(v, 1), p.normal.Get(v, 2));
            else
                face_.Normals[i] = {};
            // glTF's images start at the top left, POV-Ray's UV at the bottom left.
            if (p.hasUv) face_.Uv[i] = {p.uv.Get(v, 0), 1 - p.uv.Get(v, 1)};
            if (p.hasColor) face_.Colors[i] = {p.color.Get(v, 0), p.color.Get(v, 1), p.color.Get(v, 2)};
        }
        if (sink) sink->Facet(face_);
    }

    const ReadRun& run_;
    const tinygltf::Model& model_;
    Accessors accessors_;
    std::string folder_;
    std::optional<VertexNormals> normals_;
    std::vector<std::optional<std::vector<Primitive>>> checked_;  // by mesh
    std::vector<std::shared_ptr<const std::string>> imageBytes_;  // by image, once read
    std::vector<std::uint16_t> textureOf_;                         // by material; 0: not yet defined
    std::vector<std::uint64_t> uses_;                              // by mesh: the nodes that use it
    std::vector<std::uint32_t> declared_;                          // by mesh: its declared number, 0: none
    std::uint16_t textures_ = 0;
    std::size_t node_ = 0;  // the node whose object is being written
    TFace face_;
};

}  // namespace

bool GltfUriInside(std::string_view uri) {
    if (uri.empty() || uri.front() == '/' || uri.find('\0') != std::string_view::npos) return false;
    // A scheme ("file:", "http:") or a drive names a place of its own.
    const std::size_t colon = uri.find(':');
    if (colon != std::string_view::npos && colon < uri.find('/')) return false;
    for (std::size_t at = 0; at <= uri.size();) {
        const std::size_t end = std::min(uri.find('/', at), uri.size());
        if (uri.substr(at, end - at) == "..") return false;
        at = end + 1;
    }
    return true;
}

void ReadGltfRun(const ReadRun& run) {
    if (run.options.io.standardInput) throw GltfFromStandardInput();
    Files files;
    files.folder = FolderOf(run.inputName);
    tinygltf::Model model;
    Load(run, files, model);
    Reader(run, model, files.folder, std::move(files.dataImages)).Read();
}

ContentFit GltfContentFit(std::string_view head, std::optional<std::uint64_t>) {
    if (head.starts_with("glTF")) return head.size() >= 8 && head[4] == 2 && head.substr(5, 3) == std::string_view("\0\0\0", 3)
                                             ? ContentFit::Certain
                                             : ContentFit::Likely;
    std::size_t i = head.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    while (i < head.size() && (head[i] == ' ' || head[i] == '\t' || head[i] == '\r' || head[i] == '\n')) ++i;
    if (i == head.size() || head[i] != '{') return ContentFit::No;
    return head.find("\"asset\"", i) != std::string_view::npos ? ContentFit::Likely : ContentFit::Possible;
}

std::uint64_t GltfFacetsAbout(std::string_view, std::uint64_t size) { return size / 16; }

}  // namespace meshmill
