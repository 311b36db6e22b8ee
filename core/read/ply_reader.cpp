/*
 * Reads a PLY file, text or binary of either byte order, into one held mesh and then hands that
 * mesh on. PlyReader works in a fixed order: the header becomes a list of elements and properties,
 * the layout step gives properties their roles, the records are read in file order by those roles,
 * and the indices are checked last. Input owns the one buffer that both lines and binary bytes
 * come from, so a text header can be followed by binary records without losing a byte. Properties
 * without a use are still stepped through, since the next value can only be found behind them.
 */
#include "core/read/ply_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/lines.h"
#include "core/read/held_mesh.h"
#include "core/read/mesh_faults.h"
#include "core/write/colors.h"

namespace meshmill {

namespace {

enum class Scalar : std::uint8_t { None, Int8, Uint8, Int16, Uint16, Int32, Uint32, Float32, Float64 };

// None is the answer for an unknown word and for an empty one, so a property line that stops too
// early is refused by the same test as a misspelt type.
Scalar ScalarNamed(std::string_view name) {
    static constexpr std::pair<std::string_view, Scalar> kNames[] = {
        {"char", Scalar::Int8},      {"int8", Scalar::Int8},      {"uchar", Scalar::Uint8},
        {"uint8", Scalar::Uint8},    {"short", Scalar::Int16},    {"int16", Scalar::Int16},
        {"ushort", Scalar::Uint16},  {"uint16", Scalar::Uint16},  {"int", Scalar::Int32},
        {"int32", Scalar::Int32},    {"uint", Scalar::Uint32},    {"uint32", Scalar::Uint32},
        {"float", Scalar::Float32},  {"float32", Scalar::Float32}, {"double", Scalar::Float64},
        {"float64", Scalar::Float64}};
    for (const auto& [text, scalar] : kNames)
        if (text == name) return scalar;
    return Scalar::None;
}

// The default covers the three types of four bytes. None would fall there too, but ReadHeader
// refuses a property without a known type before any size is asked for.
std::size_t SizeOf(Scalar s) {
    switch (s) {
    case Scalar::Int8: case Scalar::Uint8: return 1;
    case Scalar::Int16: case Scalar::Uint16: return 2;
    case Scalar::Float64: return 8;
    default: return 4;
    }
}

// None counts as an integer here, which is why ReadHeader tests a list's length type for None as
// well.
bool IsInteger(Scalar s) { return s != Scalar::Float32 && s != Scalar::Float64; }

enum class Encoding { Ascii, Little, Big };

// What a property is read for.
enum class Role : std::uint8_t { Skip, Value, Indices, TexCoord, Red, Green, Blue };

struct Property {
    std::string name;
    bool list = false;
    Scalar count = Scalar::None;  // a list's
    Scalar type = Scalar::None;   // a scalar's, or a list's items
    Role role = Role::Skip;
    unsigned slot = 0;  // Role::Value: where in the vertex's values
    std::uint64_t line = 0;
};

// Vertex, Face and Strips may each occur once in a header. Elements of kind Other may repeat, and
// their values are read and dropped.
enum class Kind { Other, Vertex, Face, Strips };

struct Element {
    std::string name;
    std::uint64_t count = 0;
    std::vector<Property> properties;
    Kind kind = Kind::Other;
};

constexpr bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Splits one line at blanks without copying. It holds a view into the caller's line, so it must
// not be used once that line's buffer has moved or been refilled.
class Words {
public:
    explicit Words(std::string_view line) : line_(line) {}
    // An empty result means the end of the line, since a word has at least one character. Callers
    // use this both for a missing word and to make sure that nothing follows the last one.
    std::string_view Next() {
        while (pos_ < line_.size() && IsBlank(line_[pos_])) ++pos_;
        const std::size_t start = pos_;
        while (pos_ < line_.size() && !IsBlank(line_[pos_])) ++pos_;
        return line_.substr(start, pos_ - start);
    }
    // What is left, trimmed at both ends but with its inner blanks kept, so a file name of several
    // words survives. The position does not move.
    std::string_view Rest() {
        std::size_t start = pos_, end = line_.size();
        while (start < end && IsBlank(line_[start])) ++start;
        while (end > start && IsBlank(line_[end - 1])) --end;
        return line_.substr(start, end - start);
    }

private:
    std::string_view line_;
    std::size_t pos_ = 0;
};

// Digits with an optional sign; nothing for any other text or beyond 18 digits.
std::optional<std::int64_t> WholeNumber(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    // Eighteen digits are at most 999999999999999999, which fits a signed 64-bit number, so the
    // loop below needs no overflow test. A sign alone is empty by now and refused too.
    if (text.empty() || text.size() > 18) return std::nullopt;
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

// The input's bytes through a buffer of the reader's own, for the header's lines, the binary
// records and the text lines after the header alike.
class Input {
public:
    explicit Input(LineFile& file) : file_(file) {}

    // Whether n bytes are there.
    bool Have(std::size_t n) {
        // Nothing is moved when the bytes are already buffered. Otherwise the unread bytes go to
        // the front first, so any view or pointer handed out earlier is invalid after this call.
        if (end_ - pos_ >= n) return true;
        if (pos_ > 0) {
            std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
            end_ -= pos_;
            pos_ = 0;
        }
        // At least doubling keeps the copying of a very long line proportional to its length. The
        // buffer never shrinks.
        if (buffer_.size() < n) buffer_.resize(std::max<std::size_t>(n, 2 * buffer_.size()));
        while (end_ < n) {
            const std::size_t got = file_.ReadBytes(buffer_.data() + end_, buffer_.size() - end_);
            // The request above is never for zero bytes, because end_ is below n and the buffer
            // holds at least n. So zero can be taken as the end of the input; the bytes read so
            // far stay buffered for Line to return.
            if (got == 0) return false;
            end_ += got;
        }
        return true;
    }
    // Needs a successful Have for the same n just before, as nothing is checked here. The pointer
    // holds until the next call that refills the buffer.
    const unsigned char* Take(std::size_t n) {
        const auto* at = reinterpret_cast<const unsigned char*>(buffer_.data() + pos_);
        pos_ += n;
        return at;
    }
    // A line up to LF, without its CR LF or LF; nothing when no byte is left.
    std::optional<std::string_view> Line() {
        std::size_t searched = 0;
        for (;;) {
            // Taken anew on each round, because Have may have moved the bytes or reallocated the
            // buffer.
            const char* from = buffer_.data() + pos_;
            const void* lf = std::memchr(from + searched, '\n', end_ - pos_ - searched);
            if (lf) {
                const std::size_t n = static_cast<std::size_t>(static_cast<const char*>(lf) - from);
                pos_ += n + 1;
                return std::string_view(from, n > 0 && from[n - 1] == '\r' ? n - 1 : n);
            }
            // The bytes already searched are not searched again. With 100 bytes buffered and no
            // LF, Have is asked for 101 and the next search starts at byte 100.
            searched = end_ - pos_;
            if (!Have(searched + 1)) {
                if (searched == 0) return std::nullopt;
                // The last line may lack its LF. It is returned as it stands, and the next call
                // finds no byte left and returns nothing.
                pos_ = end_;
                return std::string_view(buffer_.data() + end_ - searched, searched);
            }
        }
    }
    // Bytes left, read to the end.
    std::uint64_t Rest() {
        std::uint64_t n = end_ - pos_;
        // The buffered bytes are counted, so the loop may overwrite them. This is for the end of a
        // read: it uses up the input.
        pos_ = end_;
        while (std::size_t got = file_.ReadBytes(buffer_.data(), buffer_.size())) n += got;
        return n;
    }

private:
    LineFile& file_;
    std::vector<char> buffer_ = std::vector<char>(64 * 1024);
    std::size_t pos_ = 0, end_ = 0;
};

// A value of the file's byte order.
template <typename T>
T Load(const unsigned char* p, bool big) {
    unsigned char bytes[sizeof(T)];
    // The bytes are put in little-endian order, which is the order a little-endian machine needs.
    // The big-endian bytes 00 00 01 02 become 02 01 00 00 and load as 258. Going through a byte
    // array also spares p any alignment, which packed records do not give.
    if (big) std::reverse_copy(p, p + sizeof(T), bytes);
    else std::memcpy(bytes, p, sizeof(T));
    T v;
    std::memcpy(&v, bytes, sizeof(T));
    return v;
}

// Every type's values are exactly doubles.
double Decode(const unsigned char* p, Scalar type, bool big) {
    switch (type) {
    case Scalar::Int8: return static_cast<std::int8_t>(p[0]);
    case Scalar::Uint8: return p[0];
    case Scalar::Int16: return Load<std::int16_t>(p, big);
    case Scalar::Uint16: return Load<std::uint16_t>(p, big);
    case Scalar::Int32: return Load<std::int32_t>(p, big);
    case Scalar::Uint32: return Load<std::uint32_t>(p, big);
    case Scalar::Float32: return Load<float>(p, big);
    default: return Load<double>(p, big);
    }
}

// Only for integer types: a float would fall into the default and have its bits read as a whole
// number. ReadHeader ensures this for list lengths and Layout for index lists. The result is 64
// bits wide so that a uint32 above 2147483647 stays positive.
std::int64_t DecodeInteger(const unsigned char* p, Scalar type, bool big) {
    switch (type) {
    case Scalar::Int8: return static_cast<std::int8_t>(p[0]);
    case Scalar::Uint8: return p[0];
    case Scalar::Int16: return Load<std::int16_t>(p, big);
    case Scalar::Uint16: return Load<std::uint16_t>(p, big);
    case Scalar::Int32: return Load<std::int32_t>(p, big);
    default: return Load<std::uint32_t>(p, big);
    }
}

// The slash is kept so that a relative name can be appended directly: a/b/c.ply gives a/b/, and
// c.ply gives an empty string.
std::string Folder(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

class PlyReader {
public:
    // The number parser is chosen once for the whole run, so all values of a text file go through
    // the same one.
    PlyReader(const ReadRun& run) : run_(run), input_(run.input), parse_(run.state.Reference() ? ParseNumberReference : ParseNumber) {}

    void Read() {
        ReadHeader();
        Layout();
        // Only possible now, as the held mesh takes the encoding from the header and the vertex
        // layout from Layout.
        mesh_.emplace(encoding_ != Encoding::Ascii, layout_);
        for (const Element& element : elements_) ReadElement(element);
        if (encoding_ == Encoding::Ascii) {
            // After the last text record only blank lines may follow. A binary file may not have a
            // single byte more, which also catches many headers whose counts or types do not match
            // the data.
            while (const auto line = input_.Line()) {
                ++line_;
                if (!Words(*line).Next().empty())
                    throw LineFault(line_, "Daten nach dem letzten Element", N_("data after the last element"), {});
            }
        } else if (const std::uint64_t rest = input_.Rest(); rest > 0) {
            throw FileFault(Decimal(rest) + " Bytes nach dem letzten Element",
                            N_("%s bytes after the last element"), {Decimal(rest)});
        }
        // Must wait until all elements are read, since faces may stand before the vertices they
        // name.
        CheckIndices();
        Pass();
    }

private:
    // The header: a line at a time, by keyword.
    void ReadHeader() {
        auto first = input_.Line();
        line_ = 1;
        if (!first || Words(*first).Rest() != "ply")
            throw FileFault("Keine PLY-Datei: die erste Zeile ist nicht ply", N_("not a PLY file: the first line is not ply"), {});
        bool format = false;
        for (;;) {
            const auto text = input_.Line();
            if (!text) throw FileFault("Der PLY-Kopf endet ohne end_header", N_("the PLY header ends without end_header"), {});
            ++line_;
            Words words(*text);
            const std::string_view keyword = words.Next();
            if (keyword == "end_header") break;
            if (keyword == "comment") {
                Words rest(words.Rest());
                // The text view dies with the next line, so the name is copied into a string. When
                // several such comments occur, the last one counts.
                if (rest.Next() == "TextureFile" && !rest.Rest().empty()) textureFile_ = rest.Rest();
            } else if (keyword == "obj_info" || keyword.empty()) {
            } else if (keyword == "format") {
                const std::string_view name = words.Next(), version = words.Next();
                const bool known = name == "ascii" || name == "binary_little_endian" || name == "binary_big_endian";
                // An unknown name ends up as Little here, but the test below throws before the
                // encoding is used.
                encoding_ = name == "ascii" ? Encoding::Ascii : name == "binary_big_endian" ? Encoding::Big : Encoding::Little;
                if (!known || version != "1.0" || !words.Next().empty())
                    throw LineFault(line_, "die Formatzeile '" + Shown(*text) + "' wird nicht gelesen",
                                    N_("the format line '%s' is not read (ascii, binary_little_endian or binary_big_endian 1.0)"),
                                    {Shown(*text)});
                format = true;
            } else if (keyword == "element") {
                Element element;
                element.name = words.Next();
                const auto count = WholeNumber(words.Next());
                if (element.name.empty() || !count || *count < 0 || !words.Next().empty())
                    throw LineFault(line_, "ein Element braucht einen Namen und eine Anzahl",
                                    N_("an element needs a name and a count"), {});
                element.count = static_cast<std::uint64_t>(*count);
                element.kind = element.name == "vertex" ? Kind::Vertex
                               : element.name == "face" ? Kind::Face
                               : element.name == "tristrips" ? Kind::Strips
                                                             : Kind::Other;
                for (const Element& before : elements_)
                    if (element.kind != Kind::Other && before.name == element.name)
                        throw LineFault(line_, "ein zweites Element " + element.name, N_("a second %s element"),
                                        {element.name});
                // Keeping the count below kRestart means that no valid vertex index can equal the
                // strip restart marker.
                if (element.kind == Kind::Vertex && element.count >= HeldMesh::kRestart)
                    throw LineFault(line_, "zu viele Ecken", N_("too many vertices"), {});
                elements_.push_back(std::move(element));
            } else if (keyword == "property") {
                if (elements_.empty())
                    throw LineFault(line_, "eine Eigenschaft vor jedem Element", N_("a property before any element"), {});
                Property property;
                property.line = line_;
                std::string_view type = words.Next();
                if (type == "list") {
                    property.list = true;
                    property.count = ScalarNamed(words.Next());
                    type = words.Next();
                    if (property.count == Scalar::None || !IsInteger(property.count))
                        throw LineFault(line_, "die L\xE4nge einer Liste braucht einen ganzzahligen Typ",
                                        N_("a list's length needs an integer type"), {});
                }
                property.type = ScalarNamed(type);
                property.name = words.Next();
                if (property.type == Scalar::None || property.name.empty() || !words.Next().empty())
                    throw LineFault(line_, "eine Eigenschaft braucht einen bekannten Typ und einen Namen",
                                    N_("a property needs a known type and a name"), {});
                // A property belongs to the element line last seen, so the order of the header
                // lines matters.
                elements_.back().properties.push_back(std::move(property));
            } else {
                throw LineFault(line_, "unbekanntes Wort '" + Shown(keyword) + "' im PLY-Kopf",
                                N_("unknown word '%s' in the PLY header"), {Shown(keyword)});
            }
        }
        if (!format) throw FileFault("Der PLY-Kopf hat keine format-Zeile", N_("the PLY header has no format line"), {});
    }

    // What each property of the vertex, face and strip elements is read for.
    void Layout() {
        for (Element& element : elements_) {
            auto find = [&](std::string_view name) -> Property* {
                for (Property& p : element.properties)
                    if (p.name == name && !p.list) return &p;
                return nullptr;
            };
            // Goes through the properties first and the names second, so if a file has both
            // spellings the property that comes first in the record is used and the other is
            // skipped.
            auto list = [&](std::initializer_list<std::string_view> names) -> Property* {
                for (Property& p : element.properties)
                    for (std::string_view name : names)
                        if (p.name == name && p.list) return &p;
                return nullptr;
            };
            auto integerList = [&](Property* p) {
                if (p && !IsInteger(p->type))
                    throw LineFault(p->line, "die Liste " + p->name + " braucht einen ganzzahligen Typ",
                                    N_("the list %s needs an integer type"), {p->name});
                return p;
            };
            if (element.kind == Kind::Vertex) {
                unsigned slot = 0;
                // Gives a group of properties consecutive slots, but only if all of them are
                // there. Everything is looked up before anything is assigned, so an s without a t
                // uses no slot and the next pair of names can still be tried.
                auto take = [&](std::initializer_list<std::string_view> names) {
                    std::vector<Property*> found;
                    for (std::string_view name : names) found.push_back(find(name));
                    for (Property* p : found)
                        if (!p) return false;
                    for (Property* p : found) {
                        p->role = Role::Value;
                        p->slot = slot++;
                    }
                    return true;
                };
                if (!take({"x", "y", "z"}))
                    throw FileFault("Das Element vertex hat kein x, y und z", N_("the vertex element has no x, y and z"), {});
                layout_.normals = take({"nx", "ny", "nz"});
                // The first complete pair wins and the others are not tried. With x, y, z and s, t
                // but no normals, the UV gets slots 3 and 4.
                layout_.uv = take({"s", "t"}) || take({"u", "v"}) || take({"texture_u", "texture_v"}) ||
                             take({"texture_s", "texture_t"});
                layout_.colors = take({"red", "green", "blue"});
                if (layout_.colors) {
                    int c = 0;
                    // Integer channels are scaled by 255 whatever their width, floating ones by 1.
                    // Each channel is judged by its own type, so mixed types in one file work.
                    for (std::string_view name : {"red", "green", "blue"})
                        layout_.colorScale[c++] = IsInteger(find(name)->type) ? 255 : 1;
                }
            } else if (element.kind == Kind::Face) {
                Property* indices = integerList(list({"vertex_indices", "vertex_index"}));
                if (!indices)
                    throw FileFault("Das Element face hat keine Liste vertex_indices",
                                    N_("the face element has no vertex_indices list"), {});
                indices->role = Role::Indices;
                if (Property* uv = list({"texcoord"})) uv->role = Role::TexCoord;
                Property* channels[3] = {find("red"), find("green"), find("blue")};
                // Face colour needs all three channels. With one missing, the others keep the role
                // Skip and are read without being used.
                if (channels[0] && channels[1] && channels[2]) {
                    const Role roles[3] = {Role::Red, Role::Green, Role::Blue};
                    for (int c = 0; c < 3; ++c) {
                        channels[c]->role = roles[c];
                        faceColorScale_[c] = IsInteger(channels[c]->type) ? 255 : 1;
                    }
                }
            } else if (element.kind == Kind::Strips) {
                Property* indices = integerList(list({"vertex_indices", "vertex_index"}));
                if (!indices)
                    throw FileFault("Das Element tristrips hat keine Liste vertex_indices",
                                    N_("the tristrips element has no vertex_indices list"), {});
                indices->role = Role::Indices;
            }
        }
    }

    // Where an element's record number (from 0) stands: its line in a text file, else its number.
    EConvertError At(const Element& element, std::uint64_t number, std::string_view german, const char* english,
                     const char* englishAt, std::vector<std::string> values) const {
        if (encoding_ == Encoding::Ascii) return LineFault(firstLine_.at(&element - elements_.data()) + number, german, english, values);
        // The name and the record's number, counted from 1, fill the first two places of
        // englishAt; the caller's own values follow.
        values.insert(values.begin(), {element.name, Decimal(number + 1)});
        return FileFault(element.name + " " + Decimal(number + 1) + ": " + std::string(german), englishAt, values);
    }

    void ReadElement(const Element& element) {
        // One entry is added for each element, before the early return below, so that the indices
        // of firstLine_ and elements_ stay in step.
        firstLine_.push_back(line_ + 1);
        const bool vertices = element.kind == Kind::Vertex;
        if (element.kind == Kind::Face || element.kind == Kind::Strips) firstFace_.push_back({mesh_->Faces(), &element});
        // A binary record without properties has no byte: the count, however large, reads nothing.
        if (encoding_ != Encoding::Ascii && element.properties.empty()) return;
        // The most a vertex can have: 3 for position, 3 for normal, 2 for UV and 3 for colour. Old
        // values need no clearing, because each used slot is written again in every vertex record.
        Extended values[11];
        // Faces of corner indices alone, as most files have them, are taken by a loop of their own.
        const bool plainFaces = encoding_ == Encoding::Ascii && element.kind == Kind::Face &&
                                element.properties.size() == 1 && element.properties[0].role == Role::Indices;
        for (std::uint64_t i = 0; i < element.count; ++i) {
            // Kept as members so that the functions reading single values can name the record in
            // their faults.
            current_ = &element;
            number_ = i;
            if (encoding_ == Encoding::Ascii) {
                const auto line = input_.Line();
                if (!line) CutShort(element, i);
                ++line_;
                // A face taken here has neither colour nor UV, so FinishFace has nothing to do for
                // it.
                if (plainFaces && PlainFace(*line)) continue;
                words_.emplace(*line);
            }
            bool ownUv = false;
            Extended color[3] = {0, 0, 0};
            bool colored = false;
            for (const Property& p : element.properties) {
                if (!p.list) {
                    const Extended v = ScalarValue(p.type, p.role != Role::Skip);
                    if (p.role == Role::Value) values[p.slot] = v;
                    else if (p.role == Role::Red || p.role == Role::Green || p.role == Role::Blue) {
                        // Depends on Red, Green and Blue standing next to each other in Role:
                        // Green minus Red gives 1.
                        color[static_cast<int>(p.role) - static_cast<int>(Role::Red)] = v;
                        colored = true;
                    }
                    continue;
                }
                const std::uint64_t n = ListLength(p.count);
                if (p.role == Role::Indices) {
                    // Strips may be shorter, so only faces are tested. The German text is split
                    // after the escape because the c that follows would otherwise be read as
                    // another hex digit.
                    if (element.kind == Kind::Face && n < 3)
                        throw At(element, i, "eine Fl\xE4" "che braucht drei Ecken", N_("a face needs three corners"),
                                 N_("%s %s: a face needs three corners"), {});
                    mesh_->BeginFace(0, false, element.kind == Kind::Strips);
                    for (std::uint64_t k = 0; k < n; ++k) mesh_->AddCorner(Index(p.type, element.kind == Kind::Strips));
                    mesh_->EndFace();
                } else if (p.role == Role::TexCoord) {
                    for (std::uint64_t k = 0; k + 1 < n; k += 2) {
                        // The two are read in the order they are declared, so u is the earlier
                        // value in the file.
                        const Extended u = ScalarValue(p.type, true), v = ScalarValue(p.type, true);
                        uv_.push_back(u);
                        uv_.push_back(v);
                    }
                    // An odd last value has no partner but must still be consumed, or the next
                    // property would start at it.
                    if (n % 2) ScalarValue(p.type, false);
                    ownUv = n > 0;
                } else {
                    for (std::uint64_t k = 0; k < n; ++k) ScalarValue(p.type, false);
                }
            }
            if (encoding_ == Encoding::Ascii && !words_->Next().empty())
                throw LineFault(line_, "mehr Werte, als ein Element " + Shown(element.name) + " hat",
                                N_("more values than a %s element has"), {Shown(element.name)});
            if (vertices) {
                // Slots are passed in the order Layout assigned them: position, then normal, UV
                // and colour as far as present.
                for (unsigned k = 0; k < layout_.Stride(); ++k) mesh_->AddVertexValue(values[k]);
            } else if (element.kind == Kind::Face) {
                FinishFace(element, i, ownUv, colored, color);
            }
        }
    }

    // A text face line of a count of three or more and as many indices, digits only, and nothing
    // else, as the loop for any element takes it; false (nothing added) for every other line, which
    // that loop then reads or refuses.
    bool PlainFace(std::string_view line) {
        const char* p = line.data();
        const char* const end = p + line.size();
        auto next = [&](std::uint32_t& value) {
            while (p < end && IsBlank(*p)) ++p;
            const char* const start = p;
            std::uint64_t n = 0;
            while (p < end && static_cast<unsigned>(*p - '0') < 10 && p - start < 10) n = n * 10 + static_cast<unsigned>(*p++ - '0');
            // No digits, an eleventh digit, a sign or a point all end here, as does a number too
            // large for an index. Ten digits cannot overflow the 64-bit n.
            if (p == start || (p < end && !IsBlank(*p)) || n >= HeldMesh::kRestart) return false;
            value = static_cast<std::uint32_t>(n);
            return true;
        };
        std::uint32_t count = 0;
        if (!next(count) || count < 3 || count > kPlainCorners) return false;
        // The corners are collected first and added only when the whole line has proved good. The
        // line "3 4 5 6" adds one triangle, while "3 4 5" adds nothing and is left to the general
        // loop, which reports the missing value.
        std::uint32_t corners[kPlainCorners];
        for (std::uint32_t k = 0; k < count; ++k)
            if (!next(corners[k])) return false;
        while (p < end && IsBlank(*p)) ++p;
        if (p != end) return false;
        mesh_->BeginFace(0, false, false);
        for (std::uint32_t k = 0; k < count; ++k) mesh_->AddCorner(corners[k]);
        mesh_->EndFace();
        return true;
    }
    // Bounds the array on the stack. Faces with more corners are not refused, they only take the
    // general loop.
    static constexpr std::uint32_t kPlainCorners = 32;

    // The face just added gets its colour's texture and its own UV, which must have two values
    // a corner; those of a face's list are only taken whole.
    void FinishFace(const Element& element, std::uint64_t i, bool ownUv, bool colored, const Extended (&color)[3]) {
        std::uint16_t texture = 0;
        if (colored) {
            // The key is the scaled colour, so equal colours share one material. Its values have
            // to be finite, as a NaN would break the map's ordering; for binary files ScalarValue
            // sees to that.
            const std::array<Extended, 3> key{color[0] / faceColorScale_[0], color[1] / faceColorScale_[1],
                                              color[2] / faceColorScale_[2]};
            auto [at, added] = colorIds_.try_emplace(key, static_cast<std::uint16_t>(materials_.size() + 1));
            if (added) {
                // Material numbers start at 1, with 0 for none. Stopping at 65534 colours leaves
                // 65535 for the texture image that Pass may add, the largest number 16 bits hold.
                if (materials_.size() == 0xFFFE)
                    throw At(element, i, "mehr als 65534 Fl\xE4" "chenfarben", N_("more than 65534 face colours"),
                             N_("%s %s: more than 65534 face colours"), {});
                materials_.push_back(Material(ColorOfFractions(key[0], key[1], key[2])));
            }
            texture = at->second;
        }
        // A triangle needs six values. A list of four leaves the face without UV of its own and is
        // not an error.
        const bool uvWhole = ownUv && uv_.size() == 2 * std::size_t{mesh_->LastCorners()};
        // The face was begun before its colour and UV were known: its head is redone.
        mesh_->SetLast(texture, uvWhole);
        if (uvWhole)
            for (std::size_t k = 0; k < uv_.size(); k += 2) mesh_->AddFaceUv(uv_[k], uv_[k + 1]);
        // Cleared even when the values were not used, or they would be counted with the next
        // face's.
        uv_.clear();
    }

    [[noreturn]] void CutShort(const Element& element, std::uint64_t done) const {
        throw FileFault("Die Datei endet im Element " + Shown(element.name) + " nach " + Decimal(done) + " von " +
                            Decimal(element.count),
                        N_("the file ends in element %s after %s of %s"),
                        {Shown(element.name), Decimal(done), Decimal(element.count)});
    }

    // One value: a token of the line, or the bytes of its type. kept: a value that is used, which
    // must be finite.
    Extended ScalarValue(Scalar type, bool kept) {
        // In a text file the declared type plays no part in the value: a property declared as
        // uchar may hold 0.5.
        if (encoding_ == Encoding::Ascii) {
            const std::string_view token = Token();
            if (token.size() > 63 || token.find('\0') != std::string_view::npos) throw NumberFault(line_, token);
            try {
                return parse_(token);
            } catch (const EConvertError&) {
                throw NumberFault(line_, token);
            }
        }
        const std::size_t n = SizeOf(type);
        if (!input_.Have(n)) CutShort(*current_, number_);
        const double v = Decode(input_.Take(n), type, encoding_ == Encoding::Big);
        // Unused values may be infinite or NaN, since they go no further.
        if (kept && !std::isfinite(v))
            throw At(*current_, number_, "ein Wert ist keine endliche Zahl", N_("a value is not a finite number"),
                     N_("%s %s: a value is not a finite number"), {});
        return v;
    }

    std::string_view Token() {
        const std::string_view token = words_->Next();
        if (token.empty())
            throw LineFault(line_, "zu wenige Werte f\xFCr ein Element " + Shown(current_->name),
                            N_("too few values for a %s element"), {Shown(current_->name)});
        return token;
    }

    // A whole number of a text file, or the value of an integer type.
    std::int64_t Whole(Scalar type) {
        if (encoding_ != Encoding::Ascii) {
            const std::size_t n = SizeOf(type);
            if (!input_.Have(n)) CutShort(*current_, number_);
            return DecodeInteger(input_.Take(n), type, encoding_ == Encoding::Big);
        }
        const std::string_view token = Token();
        const auto value = WholeNumber(token);
        if (!value)
            throw LineFault(line_, "'" + Shown(token) + "' ist keine ganze Zahl", N_("'%s' is not a whole number"),
                            {Shown(token)});
        return *value;
    }

    std::uint64_t ListLength(Scalar type) {
        // The upper bound is checked before anything is read or added, so a damaged length cannot
        // start a huge loop.
        const std::int64_t n = Whole(type);
        if (n < 0 || static_cast<std::uint64_t>(n) > HeldMesh::kMaxCorners)
            throw At(*current_, number_, "eine Liste der L\xE4nge " + std::to_string(n), N_("a list of length %s"),
                     N_("%s %s: a list of length %s"), {std::to_string(n)});
        return static_cast<std::uint64_t>(n);
    }

    // A corner's index; -1 (or a uint's largest value) restarts a strip.
    std::uint32_t Index(Scalar type, bool strip) {
        const std::int64_t index = Whole(type);
        // A binary int32 of all one bits decodes to -1 but a uint32 to 4294967295, hence the two
        // tests. In a plain face the same values are refused as out of range.
        if (strip && (index == -1 || (type == Scalar::Uint32 && index == 0xFFFFFFFF))) return HeldMesh::kRestart;
        // Only the general range is tested here, as the vertices may not have been read yet;
        // CheckIndices compares with the real count.
        if (index < 0 || index >= HeldMesh::kRestart)
            throw At(*current_, number_, "Eckenindex " + std::to_string(index) + " au\xDF" "erhalb der Ecken",
                     N_("vertex index %s out of range"), N_("%s %s: vertex index %s out of range"),
                     {std::to_string(index)});
        return static_cast<std::uint32_t>(index);
    }

    // Every corner names a vertex the file has, checked once all are known.
    void CheckIndices() const {
        const auto bad = mesh_->FirstIndexOutOfRange();
        if (!bad) return;
        // Finds the last element whose first face is not after the bad one. With faces from 0 and
        // strips from 10, face 12 is the strips' record 2. An element without records shares its
        // start with the next and is passed over.
        std::size_t k = 0;
        while (k + 1 < firstFace_.size() && firstFace_[k + 1].first <= bad->first) ++k;
        const Element& element = *firstFace_[k].second;
        const std::string index = Decimal(bad->second), vertices = Decimal(mesh_->Vertices());
        throw At(element, bad->first - firstFace_[k].first,
                 "Eckenindex " + index + " au\xDF" "erhalb der " + vertices + " Ecken",
                 N_("vertex index %s out of range (%s vertices)"), N_("%s %s: vertex index %s out of range (%s vertices)"),
                 {index, vertices});
    }

    void Pass() {
        std::uint16_t image = 0;
        if (!textureFile_.empty()) {
            Material material;
            // A relative image name is taken from the folder of the input file, not from the
            // current directory.
            material.Image = textureFile_.starts_with('/') ? textureFile_ : Folder(run_.inputName) + textureFile_;
            materials_.push_back(std::move(material));
            // The size after the push is the image's number, counted from 1. It comes after all
            // face colours, so their numbers stay as the faces hold them.
            image = static_cast<std::uint16_t>(materials_.size());
        }
        PassObject(run_, *mesh_, materials_, image, "PLY");
    }

    const ReadRun& run_;
    Input input_;
    Extended (*parse_)(std::string_view);
    Encoding encoding_ = Encoding::Ascii;
    // Must not grow after the header: firstFace_ and current_ point into it, and At computes
    // positions from addresses.
    std::vector<Element> elements_;
    std::string textureFile_;
    VertexLayout layout_;
    Extended faceColorScale_[3] = {1, 1, 1};
    std::optional<HeldMesh> mesh_;
    std::vector<Material> materials_;
    std::map<std::array<Extended, 3>, std::uint16_t> colorIds_;
    std::vector<Extended> uv_;  // the face's own UV while it is read
    std::uint64_t line_ = 0;
    std::vector<std::uint64_t> firstLine_;  // per element read: its first line
    std::vector<std::pair<std::uint64_t, const Element*>> firstFace_;  // per face element: its first face
    std::optional<Words> words_;
    const Element* current_ = nullptr;
    std::uint64_t number_ = 0;
};

}  // namespace

void ReadPlyRun(const ReadRun& run) { PlyReader(run).Read(); }

// Stricter than ReadHeader, which also accepts blanks around the word: the line end must follow
// ply at once.
ContentFit PlyContentFit(std::string_view head, std::optional<std::uint64_t>) {
    return head.starts_with("ply\n") || head.starts_with("ply\r\n") ? ContentFit::Certain : ContentFit::No;
}

// An estimate from the size alone, without reading the counts: 3000 bytes of text give 100
// triangles, 1900 bytes of binary the same. If the format line is not within head, the file is
// counted as binary.
std::uint64_t PlyFacetsAbout(std::string_view head, std::uint64_t size) {
    return head.find("format ascii") != std::string_view::npos ? size / 30 : size / 19;
}

}  // namespace meshmill
