#include "core/read/obj_reader.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/chunks.h"
#include "core/convert.h"
#include "core/filter/smooth_groups.h"
#include "core/lines.h"
#include "core/mesh_sink.h"
#include "core/numbers.h"
#include "core/numbers/token_cache.h"
#include "core/read/mtl_reader.h"
#include "core/read/obj_messages.h"
#include "core/read/obj_text.h"
#include "core/read/polygon.h"
#include "core/run.h"

namespace meshmill {

namespace {

using obj::IsBlank;

// An extended value in the bytes that hold it (10 of the 16 on x86-64), so that the tables hold
// no padding.
constexpr std::size_t kValueBytes = std::numeric_limits<Extended>::digits == 64 ? 10 : sizeof(Extended);

template <int N>
struct Packed {
    unsigned char bytes[N * kValueBytes];
    void Set(int i, const Extended& v) noexcept { std::memcpy(bytes + i * kValueBytes, &v, kValueBytes); }
    Extended Get(int i) const noexcept {
        Extended v = 0;
        std::memcpy(&v, bytes + i * kValueBytes, kValueBytes);
        return v;
    }
    // Into a value whose other bytes (padding) do not count: byte copies, no load of the value.
    void To(int i, Extended& v) const noexcept { std::memcpy(&v, bytes + i * kValueBytes, kValueBytes); }
    void To(T3Pnt& p) const noexcept {
        To(0, p.X);
        To(1, p.Y);
        To(2, p.Z);
    }
};

// An index that says "none" in a corner: no texture coordinates or normal.
constexpr std::uint64_t kNone = std::numeric_limits<std::uint64_t>::max();

bool SameText(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if ((a[i] >= 'A' && a[i] <= 'Z' ? a[i] | 0x20 : a[i]) != b[i]) return false;
    return true;
}

// A token ParseNumber refused that still looks like a number, or names an infinity or NaN: a
// number POV-Ray could not take either. Tiny numbers (a negative exponent) are no such thing.
bool BeyondFinite(std::string_view token) noexcept {
    if (!token.empty() && (token[0] == '+' || token[0] == '-')) token.remove_prefix(1);
    if (SameText(token, "inf") || SameText(token, "infinity") || SameText(token, "nan")) return true;
    std::size_t i = 0, digits = 0;
    while (i < token.size() && token[i] >= '0' && token[i] <= '9') ++i, ++digits;
    if (i < token.size() && token[i] == '.') ++i;
    while (i < token.size() && token[i] >= '0' && token[i] <= '9') ++i, ++digits;
    if (digits == 0 || i == token.size() || (token[i] | 0x20) != 'e') return false;
    ++i;
    if (i < token.size() && token[i] == '+') ++i;
    const std::size_t exponent = i;
    while (i < token.size() && token[i] >= '0' && token[i] <= '9') ++i;
    return i == token.size() && i > exponent;
}

class ObjReader {
public:
    ObjReader(const ReadRun& run, MeshSink& sink)
        : run_(run), sink_(sink), state_(run.state), tokens_(run.state.Tokens()), reference_(run.state.Reference()),
          folder_(run.options.io.standardInput ? std::string() : obj::FolderOf(run.inputName)),
          baseName_(BaseNameOf(run.inputName)), warnings_(run.options.warnings) {
        solid_.Color = run.options.stl.color;
    }

    void Read() {
        PointScope scope;
        sink_.BeginFile("OBJ");
        obj::Statements statements(run_.input, reference_);
        for (std::string_view text; statements.Next(text);) {
            line_ = statements.Line();
            Statement(text);
        }
        if (open_) EndSolid();
        if (warnings_ && skipped_ > 0) WarnObjLinesSkipped(*warnings_, skipped_);
        if (warnings_ && flatPolygons_ > 0) WarnObjFlatPolygons(*warnings_, flatPolygons_);
        sink_.EndFile();
    }

private:
    void Statement(std::string_view text) {
        const char* p = text.data();
        const char* const end = p + text.size();
        while (p < end && IsBlank(*p)) ++p;
        if (p == end) return;
        const char* word = p;
        while (p < end && !IsBlank(*p)) ++p;
        const std::string_view keyword(word, static_cast<std::size_t>(p - word));
        if (keyword == "v") {
            Vertex(p, end);
        } else if (keyword == "f") {
            Face(p, end);
        } else if (keyword == "vt") {
            TextureCoordinates(p, end);
        } else if (keyword == "vn") {
            Normal(p, end);
        } else if (keyword == "o" || keyword == "g") {
            Name(Rest(p, end));
        } else if (keyword == "usemtl") {
            materialName_ = std::string(Rest(p, end));
            materialChosen_ = false;
        } else if (keyword == "mtllib") {
            MaterialFiles(Rest(p, end));
        } else if (keyword == "s") {
            Smoothing(Rest(p, end));
        } else if (keyword == "l" || keyword == "p") {
            ++skipped_;
        }
        // Everything else (comments, vp, free-form curves and surfaces, display attributes) makes
        // no triangle.
    }

    static std::string_view Rest(const char* p, const char* end) {
        return obj::Trimmed(obj::WithoutComment(std::string_view(p, static_cast<std::size_t>(end - p))));
    }

    // The next token from p (blanks skipped), or an empty one at the end of the statement or at
    // a comment.
    static std::string_view Token(const char*& p, const char* end) noexcept {
        while (p < end && IsBlank(*p)) ++p;
        const char* start = p;
        if (p < end && *p == '#') return {};
        // Eight bytes at a time to the first at or below the blank (the statement's slack can be
        // read); one that is no blank (a NUL, a control byte) stays in the token.
        while (p < end) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            const std::uint64_t low = (word - 0x2121212121212121u) & ~word & 0x8080808080808080u;
            if (!low) {
                p += 8;
                continue;
            }
            p += std::countr_zero(low) >> 3;
            if (p >= end) break;
            if (IsBlank(*p)) return {start, static_cast<std::size_t>(p - start)};
            ++p;
        }
        return {start, static_cast<std::size_t>(end - start)};
    }

    // Whether a token of the statement holds a NUL: eight bytes at a time (its slack behind it).
    // A byte is flagged wrongly only above a NUL, which is then flagged too.
    static bool HasNul(std::string_view token) noexcept {
        for (std::size_t i = 0; i < token.size(); i += 8) {
            std::uint64_t word;
            std::memcpy(&word, token.data() + i, 8);
            std::uint64_t zero = (word - 0x0101010101010101u) & ~word & 0x8080808080808080u;
            if (const std::size_t left = token.size() - i; left < 8) zero &= (std::uint64_t{1} << (8 * left)) - 1;
            if (zero) return true;
        }
        return false;
    }

    // Into value where it lies: a value stored in parts and loaded back whole would wait for
    // those stores.
    void Number(std::string_view token, Extended& value) {
        if (token.size() <= 63 && !HasNul(token)) try {
                if (reference_) value = ParseNumberReference(token);
                else tokens_.Read(token.data(), token.data() + token.size(), value);
                return;
            } catch (const EConvertError&) {
            }
        throw BeyondFinite(token) ? ObjNotFinite(line_, token) : ObjNoNumber(line_, token);
    }

    // Up to max numbers of the statement into values; returns how many there were (max + 1 when
    // there were more).
    int Numbers(const char* p, const char* end, Extended* values, int max) {
        int n = 0;
        for (std::string_view token = Token(p, end); !token.empty(); token = Token(p, end)) {
            if (n == max) return max + 1;
            Number(token, values[n++]);
        }
        return n;
    }

    void Vertex(const char* p, const char* end) {
        Extended v[6];
        const int n = Numbers(p, end, v, 6);
        if (n < 3 || n == 5 || n > 6) throw ObjVertexNumbers(line_);
        Packed<3>& position = positions_.emplace_back();
        for (int i = 0; i < 3; ++i) position.Set(i, v[i]);
        // The bounds take every vertex read, used or not, as they take every value of the others.
        state_.Widen(v[0], v[1], v[2]);
        if (n == 6 && !coloured_) {
            coloured_ = true;
            // The first coloured vertex: those before it have none.
            Packed<3> none;
            for (int i = 0; i < 3; ++i) none.Set(i, std::numeric_limits<Extended>::quiet_NaN());
            colors_.assign(positions_.size() - 1, none);
        }
        if (coloured_) {
            Packed<3>& color = colors_.emplace_back();
            for (int i = 0; i < 3; ++i) color.Set(i, n == 6 ? v[3 + i] : std::numeric_limits<Extended>::quiet_NaN());
        }
    }

    void TextureCoordinates(const char* p, const char* end) {
        Extended v[3] = {0, 0, 0};
        const int n = Numbers(p, end, v, 3);
        if (n < 1 || n > 3) throw ObjTextureNumbers(line_);
        Packed<2>& uv = uvs_.emplace_back();
        uv.Set(0, v[0]);
        uv.Set(1, v[1]);
    }

    void Normal(const char* p, const char* end) {
        Extended v[3];
        if (Numbers(p, end, v, 3) != 3) throw ObjNormalNumbers(line_);
        Packed<3>& normal = normals_.emplace_back();
        for (int i = 0; i < 3; ++i) normal.Set(i, v[i]);
    }

    // The corner that starts at start, as far as the next blank, for a message.
    static std::string_view CornerText(const char* start, const char* end) noexcept {
        const char* p = start;
        while (p < end && !IsBlank(*p)) ++p;
        return {start, static_cast<std::size_t>(p - start)};
    }

    // The value of the digits at p, up to eight and none from end on, which it passes: eight bytes
    // read at once (the statement's slack), so that no branch depends on how many digits there are.
    static std::uint64_t LeadingDigits(const char*& p, const char* end) noexcept {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        // Digits become bytes 0 to 9; a byte before the first other one is never changed by a
        // borrow or a carry, which only run upwards from a byte that is no digit.
        const std::uint64_t x = word - 0x3030303030303030u;
        const std::uint64_t other = (x | (x + 0x7676767676767676u)) & 0x8080808080808080u;
        std::ptrdiff_t n = other ? std::countr_zero(other) >> 3 : 8;
        if (n > end - p) n = end - p;
        if (n <= 0) return 0;
        p += n;
        // The digits moved up to the high bytes, zeros (leading zeros) below them; then three steps
        // join neighbouring pairs, fours and eights, the lower of each the leading part.
        std::uint64_t v = x << (8 * (8 - n));
        v = (v * 10 + (v >> 8)) & 0x00FF00FF00FF00FFu;
        v = ((v * ((std::uint64_t{100} << 16) + 1)) >> 16) & 0x0000FFFF0000FFFFu;
        return (v * ((std::uint64_t{10000} << 32) + 1)) >> 32;
    }

    // One index of a corner at p, which it passes: a whole number, not 0, within the count of its
    // table so far. start is the corner's.
    std::uint64_t Index(const char*& p, const char* end, const char* start, ObjTable table, std::uint64_t count) const {
        const char* const from = p;
        const bool negative = p < end && *p == '-';
        if (negative) ++p;
        const char* const digits = p;
        std::uint64_t n = LeadingDigits(p, end);
        for (; p < end && *p >= '0' && *p <= '9'; ++p)
            // Beyond any table: out of range, however many digits follow.
            n = n > (std::uint64_t{1} << 60) ? n : n * 10 + static_cast<std::uint64_t>(*p - '0');
        if (p == digits) throw ObjNoCorner(line_, CornerText(start, end));
        if (n == 0) throw ObjIndexZero(line_);
        if (n > count) throw ObjIndexOutOfRange(line_, std::string_view(from, static_cast<std::size_t>(p - from)), table, count);
        return negative ? count - n : n - 1;
    }

    // Each corner read in one pass: v, v/vt, v//vn, v/vt/vn (v/vt/ too), up to a blank.
    void Face(const char* p, const char* end) {
        corners_.clear();
        for (;;) {
            while (p < end && IsBlank(*p)) ++p;
            if (p == end || *p == '#') break;
            const char* const start = p;
            Corner c{Index(p, end, start, ObjTable::Vertices, positions_.size()), kNone, kNone};
            if (p < end && *p == '/') {
                ++p;
                if (p < end && *p != '/' && !IsBlank(*p)) c.uv = Index(p, end, start, ObjTable::TextureCoordinates, uvs_.size());
                if (p < end && *p == '/') {
                    ++p;
                    if (p < end && !IsBlank(*p)) c.normal = Index(p, end, start, ObjTable::Normals, normals_.size());
                    else if (c.uv == kNone) throw ObjNoCorner(line_, CornerText(start, end));
                } else if (c.uv == kNone) {
                    throw ObjNoCorner(line_, CornerText(start, end));
                }
            }
            if (p < end && !IsBlank(*p)) throw ObjNoCorner(line_, CornerText(start, end));
            corners_.push_back(c);
        }
        if (corners_.size() < 3) throw ObjFewCorners(line_);
        // A material is defined before the solid it starts begins: the union form then knows
        // whether an image may come and can open the solid as a mesh of its own.
        if (!materialChosen_) ChooseMaterial();

        if (corners_.size() == 3) {
            if (!open_) BeginSolid();
            Triangle(0, 1, 2);
            return;
        }
        points_.resize(corners_.size());
        for (std::size_t i = 0; i < corners_.size(); ++i) points_[i] = Position(corners_[i].vertex);
        triangles_.clear();
        // A solid begins with its first triangle: one of polygons that give none would be empty.
        if (!CutPolygon(points_, triangles_)) {
            ++flatPolygons_;
            return;
        }
        if (!open_) BeginSolid();
        for (std::size_t t = 0; t + 2 < triangles_.size(); t += 3) Triangle(triangles_[t], triangles_[t + 1], triangles_[t + 2]);
    }

    T3Pnt Position(std::uint64_t vertex) const noexcept {
        const Packed<3>& at = positions_[vertex];
        return {at.Get(0), at.Get(1), at.Get(2)};
    }

    void Triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        const Corner* corner[3] = {&corners_[a], &corners_[b], &corners_[c]};
        // Flat output writes no normals, and no form writes UV but for an image: what no form
        // writes is not fetched.
        bool uv = imaged_[texture_], normals = run_.options.output.smooth, colors = coloured_, numbered = true;
        for (int k = 0; k < 3; ++k) {
            positions_[corner[k]->vertex].To(face_.Vertices[k]);
            numbered = numbered && corner[k]->vertex <= UINT32_MAX;
            face_.Points[k] = static_cast<std::uint32_t>(corner[k]->vertex);
            uv = uv && corner[k]->uv != kNone;
            normals = normals && corner[k]->normal != kNone;
            colors = colors && !std::isnan(colors_[corner[k]->vertex].Get(0));
        }
        face_.HasPoints = numbered;
        face_.HasUv = uv;
        if (uv)
            for (int k = 0; k < 3; ++k) {
                uvs_[corner[k]->uv].To(0, face_.Uv[k].U);
                uvs_[corner[k]->uv].To(1, face_.Uv[k].V);
            }
        if (normals || face_.HasNormals)
            for (int k = 0; k < 3; ++k) {
                if (!normals) {
                    face_.Normals[k] = {};
                    continue;
                }
                normals_[corner[k]->normal].To(face_.Normals[k]);
            }
        face_.HasNormals = normals;
        face_.HasColors = colors;
        if (colors)
            for (int k = 0; k < 3; ++k) {
                const Packed<3>& color = colors_[corner[k]->vertex];
                color.To(0, face_.Colors[k].R);
                color.To(1, face_.Colors[k].G);
                color.To(2, face_.Colors[k].B);
            }
        face_.SmoothGroup = smoothGroup_;
        face_.Texture = texture_;
        sink_.Facet(face_);
    }

    // o and g: the solid open goes on under the same name, else the next starts with the next face.
    void Name(std::string_view name) {
        const std::string next = name.empty() ? baseName_ : std::string(name);
        if (next == name_) return;
        if (open_) EndSolid();
        name_ = next;
    }

    void BeginSolid() {
        const std::uint32_t uses = ++uses_[name_];
        solid_.Name = std::string_view(uses == 1 ? name_ : name_ + "_" + std::to_string(uses));
        state_.BeginSolid(solid_.Name);
        sink_.BeginSolid(solid_);
        open_ = true;
    }

    void EndSolid() {
        sink_.EndSolid(solid_);
        state_.EndSolid();
        open_ = false;
        name_.clear();  // the same name again is a new solid
    }

    void MaterialFiles(std::string_view names) {
        // Names may hold blanks: each ends with ".mtl" and a blank, what is left is one name.
        while (!names.empty()) {
            std::size_t end = names.size();
            for (std::size_t i = 0; i + 4 <= names.size(); ++i)
                if (SameText(names.substr(i, 4), ".mtl") && (i + 4 == names.size() || IsBlank(names[i + 4]))) {
                    end = i + 4;
                    break;
                }
            const std::string path = obj::Resolved(folder_, names.substr(0, end));
            // A file named again adds nothing: its first definitions count.
            if (!libraries_.insert(path).second) {
                names = obj::Trimmed(names.substr(end));
                continue;
            }
            if (!ReadMtlFile(path, path, library_, warnings_, reference_)) {
                missingFile_ = true;
                if (warnings_) WarnObjMaterialFileMissing(*warnings_, path);
            }
            names = obj::Trimmed(names.substr(end));
        }
    }

    // The texture of the faces from here on, defined with the first face that uses it.
    void ChooseMaterial() {
        materialChosen_ = true;
        const auto [at, added] = textures_.try_emplace(materialName_, 0);
        texture_ = at->second;
        if (!added) return;
        const auto found = library_.byName.find(materialName_);
        if (found == library_.byName.end()) {
            // Unknown names are expected when a material file was missing, which was told.
            if (warnings_ && !missingFile_ && !materialName_.empty()) WarnObjMaterialUnknown(*warnings_, materialName_);
            return;
        }
        const Material& m = library_.materials[found->second];
        if (m.Color.Length() == 0 && !m.HasFinish && m.Transmit == 0 && m.Image.empty()) return;
        if (defined_ == std::numeric_limits<std::uint16_t>::max()) {
            if (warnings_ && !tooMany_) WarnObjTooManyMaterials(*warnings_);
            tooMany_ = true;
            return;
        }
        at->second = texture_ = ++defined_;
        imaged_.push_back(!m.Image.empty() || m.ImageBytes != nullptr);
        sink_.DefineTexture(texture_, m);
    }

    void Smoothing(std::string_view value) {
        if (value == "off" || value == "0") {
            smoothGroup_ = kFlatGroup;
            return;
        }
        std::uint64_t n = 0;
        bool number = !value.empty();
        for (char c : value) {
            if (c < '0' || c > '9') number = false;
            else if (n < kCreaseDecides) n = n * 10 + static_cast<std::uint64_t>(c - '0');
        }
        // Any other word ("on") is one group.
        smoothGroup_ = !number ? 1 : n >= kCreaseDecides ? kCreaseDecides - 1 : static_cast<std::uint32_t>(n);
    }

    struct Corner {
        std::uint64_t vertex, uv, normal;
    };

    const ReadRun& run_;
    MeshSink& sink_;
    RunState& state_;
    TokenCache& tokens_;
    bool reference_;
    std::string folder_, baseName_;
    WarningSink* warnings_;
    std::uint64_t line_ = 0;

    Chunks<Packed<3>> positions_, colors_, normals_;
    Chunks<Packed<2>> uvs_;
    bool coloured_ = false;  // colors_ holds one per vertex, NaN for none

    std::vector<Corner> corners_;
    std::vector<T3Pnt> points_;
    std::vector<std::uint32_t> triangles_;
    TFace face_;

    SolidInfo solid_;
    std::string name_ = baseName_;
    bool open_ = false;
    std::unordered_map<std::string, std::uint32_t> uses_;

    MtlLibrary library_;
    std::unordered_set<std::string> libraries_;  // the files read
    bool missingFile_ = false, tooMany_ = false;
    std::string materialName_;
    bool materialChosen_ = false;
    std::unordered_map<std::string, std::uint16_t> textures_;
    std::uint16_t texture_ = 0, defined_ = 0;
    std::vector<bool> imaged_ = {false};  // per texture (0: none), whether its material has an image
    std::uint32_t smoothGroup_ = kCreaseDecides;

    std::uint64_t skipped_ = 0, flatPolygons_ = 0;
};

// Text, as the line formats are: no NUL and no control byte but blanks and line ends.
bool IsText(std::string_view head) noexcept {
    for (char c : head) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 && b != '\t' && b != '\n' && b != '\r' && b != '\f' && b != '\v') return false;
    }
    return true;
}

// Whether a line of text starts with word and a blank.
bool AnyLineStarts(std::string_view text, std::string_view word) noexcept {
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find_first_of("\r\n", at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        while (!line.empty() && IsBlank(line[0])) line.remove_prefix(1);
        if (line.starts_with(word) && line.size() > word.size() && IsBlank(line[word.size()])) return true;
        at = end + 1;
    }
    return false;
}

}  // namespace

void ReadObjRun(const ReadRun& run) {
    // Faces without normals of their own take those of their smoothing group, from the corners as
    // read, before any exchange of axes.
    if (run.options.output.smooth) {
        SmoothGroups groups(run.sink, run.options.stl.creaseDegrees, run.state.Reference());
        ObjReader(run, groups).Read();
    } else {
        ObjReader(run, run.sink).Read();
    }
}

// A vertex line and two faces' lines of about 20 bytes each.
std::uint64_t ObjFacetsAbout(std::string_view, std::uint64_t size) { return size / 40; }

// Vertex lines, with faces or at least no STL "solid", are most likely an OBJ file.
ContentFit ObjContentFit(std::string_view head, std::optional<std::uint64_t>) {
    if (head.starts_with("\xEF\xBB\xBF")) head.remove_prefix(3);
    if (!IsText(head)) return ContentFit::No;
    if (AnyLineStarts(head, "v") && (AnyLineStarts(head, "f") || !AnyLineStarts(head, "solid")))
        return ContentFit::Likely;
    return ContentFit::Possible;
}

}  // namespace meshmill
