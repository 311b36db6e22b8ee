#include "core/read/threemf_model.h"

#include <expat.h>

#include <array>
#include <charconv>
#include <cctype>
#include <cmath>
#include <cstring>
#include <deque>
#include <exception>
#include <limits>
#include <set>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/io/codepage.h"
#include "core/mesh_sink.h"
#include "core/numbers.h"
#include "core/read/threemf_messages.h"
#include "core/records.h"
#include "core/run.h"
#include "core/write/colors.h"

namespace meshmill {

namespace {

// Element and attribute names come as "NAMESPACE local" (a blank cannot stand in a namespace name).
constexpr char kSeparator = ' ';
constexpr std::string_view kCore = "http://schemas.microsoft.com/3dmanufacturing/core/2015/02";
constexpr std::string_view kMaterial = "http://schemas.microsoft.com/3dmanufacturing/material/2015/02";
constexpr std::string_view kProduction = "http://schemas.microsoft.com/3dmanufacturing/production/2015/06";
constexpr std::string_view kRelationships = "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr std::string_view kModelRelationship = "http://schemas.microsoft.com/3dmanufacturing/2013/01/3dmodel";

constexpr std::uint32_t kNone = 0xFFFFFFFFu;
// Components may nest and repeat, so that a small file could place a mesh exponentially often:
// the nesting and the meshes placed over the whole build are bounded.
constexpr int kMostDepth = 32;
constexpr std::uint64_t kMostPlacements = std::uint64_t{1} << 24;

struct Name {
    std::string_view space, local;
};

Name Split(const XML_Char* qualified) {
    // Nearly every element is the core's: told without measuring the whole name.
    if (std::strncmp(qualified, kCore.data(), kCore.size()) == 0 && qualified[kCore.size()] == kSeparator)
        return {kCore, qualified + kCore.size() + 1};
    const std::string_view text(qualified);
    const std::size_t at = text.rfind(kSeparator);
    if (at == std::string_view::npos) return {{}, text};
    return {text.substr(0, at), text.substr(at + 1)};
}

// An attribute without a namespace, as 3MF's own attributes are; null when absent.
const XML_Char* Attribute(const XML_Char** attributes, std::string_view name) {
    for (; *attributes; attributes += 2)
        if (std::strncmp(attributes[0], name.data(), name.size()) == 0 && attributes[0][name.size()] == '\0')
            return attributes[1];
    return nullptr;
}

const XML_Char* SpacedAttribute(const XML_Char** attributes, std::string_view space, std::string_view name) {
    for (; *attributes; attributes += 2) {
        const Name n = Split(attributes[0]);
        if (n.space == space && n.local == name) return attributes[1];
    }
    return nullptr;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// Streams bytes through one expat parser, calling back Start and End. A fault raised by a
// callback stops the parser (expat is C: nothing may unwind through it) and is raised by Feed.
class XmlStream {
public:
    explicit XmlStream(std::string_view entry) : entry_(entry), parser_(XML_ParserCreateNS(nullptr, kSeparator)) {
        if (!parser_) throw std::bad_alloc();
        Install();
    }
    virtual ~XmlStream() { XML_ParserFree(parser_); }
    XmlStream(const XmlStream&) = delete;
    XmlStream& operator=(const XmlStream&) = delete;

    // Chunks of at most 1 GiB, as expat counts them in an int.
    void Feed(std::string_view bytes, bool last) {
        PointScope point;
        Outcome(XML_Parse(parser_, bytes.data(), static_cast<int>(bytes.size()), last));
    }
    char* Room(std::size_t n) {
        void* room = XML_GetBuffer(parser_, static_cast<int>(n));
        if (!room) throw std::bad_alloc();
        return static_cast<char*>(room);
    }
    void Filled(std::size_t n, bool last) {
        PointScope point;
        Outcome(XML_ParseBuffer(parser_, static_cast<int>(n), last));
    }

    // Once a document has ended: the next bytes are another entry's document.
    void Restart(std::string_view entry) {
        if (!XML_ParserReset(parser_, nullptr)) throw std::bad_alloc();
        entry_ = entry;
        Install();
    }

protected:
    void Outcome(XML_Status status) {
        if (fault_) std::rethrow_exception(std::exchange(fault_, nullptr));
        if (status != XML_STATUS_OK) throw ThreeMfBadXml(Here(), XML_ErrorString(XML_GetErrorCode(parser_)));
    }
    virtual void Start(Name name, const XML_Char** attributes) = 0;
    virtual void End(Name name) = 0;
    virtual void Namespace(std::string_view prefix, std::string_view uri) {
        static_cast<void>(prefix);
        static_cast<void>(uri);
    }
    PackagePlace Here() const { return {entry_, XML_GetCurrentLineNumber(parser_)}; }
    std::uint64_t Line() const { return XML_GetCurrentLineNumber(parser_); }
    const std::string& Entry() const noexcept { return entry_; }

private:
    // A reset parser has lost its handlers.
    void Install() {
        XML_SetUserData(parser_, this);
        XML_SetElementHandler(parser_, &XmlStream::OnStart, &XmlStream::OnEnd);
        XML_SetNamespaceDeclHandler(parser_, &XmlStream::OnNamespace, nullptr);
    }

    template <typename Call>
    static void Guarded(void* self, Call call) {
        auto* stream = static_cast<XmlStream*>(self);
        if (stream->fault_) return;
        try {
            call(*stream);
        } catch (...) {
            stream->fault_ = std::current_exception();
            XML_StopParser(stream->parser_, XML_FALSE);
        }
    }
    static void XMLCALL OnStart(void* self, const XML_Char* name, const XML_Char** attributes) {
        Guarded(self, [&](XmlStream& s) { s.Start(Split(name), attributes); });
    }
    static void XMLCALL OnEnd(void* self, const XML_Char* name) {
        Guarded(self, [&](XmlStream& s) { s.End(Split(name)); });
    }
    static void XMLCALL OnNamespace(void* self, const XML_Char* prefix, const XML_Char* uri) {
        Guarded(self, [&](XmlStream& s) { s.Namespace(prefix ? prefix : "", uri ? uri : ""); });
    }

    std::string entry_;
    XML_Parser parser_;
    std::exception_ptr fault_;
};

}  // namespace

// ---- The package's relationships ----

struct ThreeMfRelationships::Parser final : XmlStream {
    using XmlStream::XmlStream;
    void Start(Name name, const XML_Char** attributes) override {
        if (!model.empty() || name.space != kRelationships || name.local != "Relationship") return;
        const XML_Char* type = Attribute(attributes, "Type");
        const XML_Char* target = Attribute(attributes, "Target");
        if (!type || !target || Trimmed(type) != kModelRelationship) return;
        std::string_view part = Trimmed(target);
        while (part.starts_with('/')) part.remove_prefix(1);
        model = part;
    }
    void End(Name) override {}
    std::string model;
};

ThreeMfRelationships::ThreeMfRelationships(std::string_view entry) : parser_(std::make_unique<Parser>(entry)) {}
ThreeMfRelationships::~ThreeMfRelationships() = default;
void ThreeMfRelationships::Feed(std::string_view bytes, bool last) { parser_->Feed(bytes, last); }
const std::string& ThreeMfRelationships::ModelPart() const noexcept { return parser_->model; }

// ---- The model ----

namespace {

// A 3MF transform: rows of the 4x3 matrix by which a row vector (x, y, z, 1) is multiplied.
struct Matrix {
    std::array<Extended, 12> m{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};

    // This one first, then after.
    Matrix Then(const Matrix& after) const {
        Matrix product;
        const auto& a = m;
        const auto& b = after.m;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c)
                product.m[r * 3 + c] =
                    a[r * 3] * b[c] + a[r * 3 + 1] * b[3 + c] + a[r * 3 + 2] * b[6 + c] + (r == 3 ? b[9 + c] : 0);
        return product;
    }
    bool Identity() const { return m == Matrix().m; }
    // What Apply gives under the identity, bit for bit: adding the zero of the last row makes a
    // negative zero positive and leaves every other value as it is.
    static void ApplyIdentity(T3Pnt& p) {
        p.X += 0;
        p.Y += 0;
        p.Z += 0;
    }
    void Apply(T3Pnt& p) const {
        const Extended x = p.X, y = p.Y, z = p.Z;
        p.X = x * m[0] + y * m[3] + z * m[6] + m[9];
        p.Y = x * m[1] + y * m[4] + z * m[7] + m[10];
        p.Z = x * m[2] + y * m[5] + z * m[8] + m[11];
    }
    Extended Determinant() const {
        return m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
               m[2] * (m[3] * m[7] - m[4] * m[6]);
    }
    bool Finite() const {
        for (Extended v : m)
            if (!std::isfinite(v)) return false;
        return true;
    }
};

struct Rgba {
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
};

// A property group: basematerials, a colorgroup, or one whose entries carry no colour read here
// (textures, composites), which leaves its triangles in their solid's colour.
struct Group {
    std::uint32_t id = 0;
    bool colours = true;
    std::vector<Rgba> entries;
    std::vector<std::string> names;  // basematerials only
};

struct Triangle {
    std::uint32_t v[3];
};

// A triangle's property: its group (an index in groups, kNone: none) and each corner's entry.
struct Property {
    std::uint32_t pid;
    std::uint32_t p[3];
    bool operator==(const Property&) const = default;
};

struct Component {
    std::uint32_t object;  // index in objects
    Matrix transform;
};

struct Object {
    std::uint32_t id = 0;
    std::string name;
    std::uint32_t pid = kNone, pindex = kNone;  // pid as an index in groups
    // Grown in blocks, so that a large mesh is never copied to grow, nor held twice meanwhile.
    std::deque<T3Pnt> vertices;
    std::deque<Triangle> triangles;
    // One per triangle once any triangle has a property other than the object's; else empty.
    std::deque<Property> properties;
    std::vector<Component> components;

    Property Own() const { return {pid, {pindex, pindex, pindex}}; }
    // Filled at its end: how deep its components nest, how often it places a mesh, whether any
    // triangle at all.
    int depth = 1;
    std::uint64_t placements = 0;
    bool placesTriangle = false;
};

struct Item {
    std::uint32_t object;
    Matrix transform;
    std::string partNumber;
    std::uint64_t line;
};

enum class Element {
    Document, Model, Resources, BaseMaterials, Base, ColorGroup, Color, Object, Mesh, Vertices, Vertex,
    Triangles, Triangle, Components, Component, Build, Item, OtherGroup, Ignored
};

// The header's words for each unit 3MF knows.
constexpr std::pair<std::string_view, std::string_view> kUnits[] = {
    {"micron", "3MF, micrometre"}, {"millimeter", "3MF, millimetre"}, {"centimeter", "3MF, centimetre"},
    {"inch", "3MF, inch"},         {"foot", "3MF, foot"},             {"meter", "3MF, metre"},
};

}  // namespace

struct ThreeMfModel::Parser final : XmlStream {
    Parser(std::string_view entry, WarningSink* warnings, bool reference)
        : XmlStream(entry), warnings_(warnings), parse_(reference ? ParseNumberReference : ParseNumber), rootEntry_(entry) {}

    std::string source = "3MF, millimetre";
    std::vector<Group> groups;
    std::vector<Object> objects;
    std::vector<Item> items;

    // Every product of the transforms an item places its meshes under must be finite too.
    void CheckTransforms(const Object& object, const Matrix& transform, std::uint64_t line) const {
        for (const Component& component : object.components) {
            const Matrix product = component.transform.Then(transform);
            if (!product.Finite()) throw ThreeMfBadTransform({Entry(), line});
            CheckTransforms(objects[component.object], product, line);
        }
    }

private:
    struct Resource {
        bool object;
        std::uint32_t index;
    };

    void Namespace(std::string_view prefix, std::string_view uri) override {
        if (stack_.empty()) declared_.emplace_back(prefix, uri);
    }

    void Start(Name name, const XML_Char** attributes) override {
        const Element parent = stack_.empty() ? Element::Document : stack_.back();
        if (parent == Element::Ignored) {
            stack_.push_back(Element::Ignored);
            return;
        }
        const Element element = Classify(parent, name);
        stack_.push_back(element);
        switch (element) {
        case Element::Model: StartModel(attributes); break;
        case Element::BaseMaterials: StartGroup(attributes, "basematerials", true); break;
        case Element::Base: StartBase(attributes); break;
        case Element::ColorGroup: StartGroup(attributes, "colorgroup", true); break;
        case Element::OtherGroup: StartGroup(attributes, name.local, false); break;
        case Element::Color: StartColor(attributes); break;
        case Element::Object: StartObject(attributes); break;
        case Element::Vertex: StartVertex(attributes); break;
        case Element::Triangle: StartTriangle(attributes); break;
        case Element::Component: StartComponent(attributes); break;
        case Element::Item: StartItem(attributes); break;
        default: break;
        }
    }

    void End(Name) override {
        const Element element = stack_.back();
        stack_.pop_back();
        if (element == Element::Object) EndObject();
    }

    // What an element is where it stands; anything unknown is skipped with its children, with a
    // warning for an extension's elements.
    Element Classify(Element parent, Name name) {
        const bool core = name.space.data() == kCore.data() || name.space == kCore || name.space.empty();
        const bool material = name.space == kMaterial;
        const std::string_view n = name.local;
        if (core) {
            switch (parent) {
            case Element::Document: if (n == "model") return Element::Model; break;
            case Element::Model:
                if (n == "resources") return Element::Resources;
                if (n == "build") return Element::Build;
                break;
            case Element::Resources:
                if (n == "basematerials") return Element::BaseMaterials;
                if (n == "object") return Element::Object;
                break;
            case Element::BaseMaterials: if (n == "base") return Element::Base; break;
            case Element::Object:
                if (n == "mesh") return Element::Mesh;
                if (n == "components") return Element::Components;
                break;
            case Element::Mesh:
                if (n == "vertices") return Element::Vertices;
                if (n == "triangles") return Element::Triangles;
                break;
            case Element::Vertices: if (n == "vertex") return Element::Vertex; break;
            case Element::Triangles: if (n == "triangle") return Element::Triangle; break;
            case Element::Components: if (n == "component") return Element::Component; break;
            case Element::Build: if (n == "item") return Element::Item; break;
            default: break;
            }
            return Element::Ignored;  // metadata and the like
        }
        if (material && parent == Element::Resources) {
            if (n == "colorgroup") return Element::ColorGroup;
            // Textures and composites colour nothing here; triangles that refer to them keep their
            // solid's colour.
            WarnOnce(notRead_, std::string(n), [&](PackagePlace at) { WarnThreeMfNotRead(*warnings_, at, n); });
            return Element::OtherGroup;
        }
        if (parent == Element::OtherGroup) return Element::Ignored;
        if (material && parent == Element::ColorGroup && n == "color") return Element::Color;
        if (name.space != kProduction)
            WarnOnce(skipped_, std::string(name.space),
                     [&](PackagePlace at) { WarnThreeMfExtensionSkipped(*warnings_, at, name.space); });
        return Element::Ignored;
    }

    template <typename Warn>
    void WarnOnce(std::set<std::string>& told, std::string key, Warn warn) {
        if (!warnings_ || !told.insert(std::move(key)).second) return;
        warn(Here());
    }

    void StartModel(const XML_Char** attributes) {
        const XML_Char* unit = part_ == 0 ? Attribute(attributes, "unit") : nullptr;
        if (unit) {
            bool known = false;
            for (const auto& [word, text] : kUnits)
                if (Trimmed(unit) == word) {
                    source = text;
                    known = true;
                }
            if (!known && warnings_) WarnThreeMfUnit(*warnings_, Here(), unit);
        }
        const XML_Char* required = Attribute(attributes, "requiredextensions");
        if (!required) return;
        std::string_view list = required;
        while (!(list = Trimmed(list)).empty()) {
            std::size_t end = 0;
            while (end < list.size() && !IsBlank(list[end])) ++end;
            const std::string_view prefix = list.substr(0, end);
            list.remove_prefix(end);
            std::string_view uri;
            for (const auto& [p, u] : declared_)
                if (p == prefix) uri = u;
            // Of the extensions the materials' colours and the production's paths to other model
            // parts are read; anything else a model requires would be lost unseen.
            if (uri == kMaterial || uri == kCore || uri == kProduction) continue;
            throw ThreeMfRequiredExtension(uri.empty() ? prefix : uri);
        }
    }

    std::uint32_t Index(const XML_Char** attributes, std::string_view element, std::string_view name) const {
        const XML_Char* text = Attribute(attributes, name);
        if (!text) throw ThreeMfMissing(Here(), element, name);
        return IndexOf(name, text);
    }
    std::uint32_t OptionalIndex(const XML_Char** attributes, std::string_view name) const {
        const XML_Char* text = Attribute(attributes, name);
        return text ? IndexOf(name, text) : kNone;
    }
    std::uint32_t IndexOf(std::string_view name, std::string_view text) const {
        const std::string_view digits = Trimmed(text);
        std::uint32_t value = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (digits.empty() || digits.front() == '-' || error != std::errc() || end != digits.data() + digits.size() ||
            value == kNone)
            throw ThreeMfBadIndex(Here(), name, text);
        return value;
    }

    Extended Number(std::string_view name, std::string_view text) const {
        // ParseNumber examines 63 characters: a longer text is not seen whole, so it is refused.
        if (text.size() <= 63) {
            try {
                return parse_(text);
            } catch (const EConvertError&) {
            }
        }
        throw ThreeMfBadNumber(Here(), name, text);
    }

    Matrix Transform(const XML_Char** attributes) const {
        Matrix matrix;
        const XML_Char* text = Attribute(attributes, "transform");
        if (!text) return matrix;
        std::string_view list = text;
        for (int i = 0; i < 13; ++i) {
            list = Trimmed(list);
            if (i == 12) {
                if (!list.empty()) throw ThreeMfBadTransform(Here());
                break;
            }
            std::size_t end = 0;
            while (end < list.size() && !IsBlank(list[end])) ++end;
            if (end == 0 || end > 63) throw ThreeMfBadTransform(Here());
            try {
                matrix.m[static_cast<std::size_t>(i)] = parse_(list.substr(0, end));
            } catch (const EConvertError&) {
                throw ThreeMfBadTransform(Here());
            }
            list.remove_prefix(end);
        }
        if (!matrix.Finite()) throw ThreeMfBadTransform(Here());
        return matrix;
    }

    void NewResource(std::uint32_t id, Resource resource) {
        if (!resources_.emplace(id, resource).second) throw ThreeMfIdTwice(Here(), id);
    }

    // The group of a pid (an index in groups) and the check of an index into it.
    std::uint32_t GroupOf(std::uint32_t id) const {
        const auto found = resources_.find(id);
        if (found == resources_.end() || found->second.object) throw ThreeMfNoResource(Here(), id);
        return found->second.index;
    }
    // A group without colours was not read: any index into it goes.
    void CheckProperty(std::uint32_t group, std::uint32_t index) const {
        const Group& g = groups[group];
        if (g.colours && index >= g.entries.size()) throw ThreeMfPropertyOutOfRange(Here(), index, g.id, g.entries.size());
    }

    void StartGroup(const XML_Char** attributes, std::string_view element, bool colours) {
        Group group;
        group.id = Index(attributes, element, "id");
        group.colours = colours;
        NewResource(group.id, {false, static_cast<std::uint32_t>(groups.size())});
        groups.push_back(std::move(group));
    }

    Rgba ColorOf(std::string_view text) const {
        const std::string_view hex = Trimmed(text);
        if (!(hex.size() == 7 || hex.size() == 9) || hex[0] != '#') throw ThreeMfBadColor(Here(), text);
        std::uint8_t bytes[4] = {0, 0, 0, 255};
        for (std::size_t i = 1; i < hex.size(); i += 2) {
            const auto [end, error] = std::from_chars(hex.data() + i, hex.data() + i + 2, bytes[i / 2], 16);
            if (error != std::errc() || end != hex.data() + i + 2) throw ThreeMfBadColor(Here(), text);
        }
        return {bytes[0], bytes[1], bytes[2], bytes[3]};
    }

    void StartBase(const XML_Char** attributes) {
        const XML_Char* color = Attribute(attributes, "displaycolor");
        if (!color) throw ThreeMfMissing(Here(), "base", "displaycolor");
        const XML_Char* name = Attribute(attributes, "name");
        groups.back().entries.push_back(ColorOf(color));
        groups.back().names.emplace_back(name ? name : "");
    }
    void StartColor(const XML_Char** attributes) {
        const XML_Char* color = Attribute(attributes, "color");
        if (!color) throw ThreeMfMissing(Here(), "color", "color");
        groups.back().entries.push_back(ColorOf(color));
    }

    void StartObject(const XML_Char** attributes) {
        Object object;
        object.id = Index(attributes, "object", "id");
        if (resources_.count(object.id)) throw ThreeMfIdTwice(Here(), object.id);
        if (const XML_Char* name = Attribute(attributes, "name")) object.name = name;
        const std::uint32_t pid = OptionalIndex(attributes, "pid");
        if (pid != kNone) {
            object.pid = GroupOf(pid);
            object.pindex = OptionalIndex(attributes, "pindex");
            if (object.pindex == kNone) object.pindex = 0;
            CheckProperty(object.pid, object.pindex);
        }
        objects.push_back(std::move(object));
    }

    void EndObject() {
        Object& object = objects.back();
        // Only now may others refer to it: an object cannot contain itself.
        NewResource(object.id, {true, static_cast<std::uint32_t>(objects.size() - 1)});
        Settle(object, Here());
    }

    // How deep its components nest and how often it places a mesh; a component in another part
    // counts once that part is read.
    void Settle(Object& object, PackagePlace at) const {
        object.depth = 1;
        object.placesTriangle = !object.triangles.empty();
        object.placements = object.triangles.empty() ? 0 : 1;
        for (const Component& component : object.components) {
            if (component.object == kNone) continue;
            const Object& part = objects[component.object];
            object.depth = std::max(object.depth, part.depth + 1);
            object.placements += part.placements;
            object.placesTriangle = object.placesTriangle || part.placesTriangle;
        }
        if (object.depth > kMostDepth || object.placements > kMostPlacements) throw ThreeMfTooNested(at);
    }

    Object& OpenObject() { return objects.back(); }

    void StartVertex(const XML_Char** attributes) {
        T3Pnt point;
        Extended* components[3] = {&point.X, &point.Y, &point.Z};
        const char* names[3] = {"x", "y", "z"};
        for (int i = 0; i < 3; ++i) {
            const XML_Char* text = Attribute(attributes, names[i]);
            if (!text) throw ThreeMfMissing(Here(), "vertex", names[i]);
            *components[i] = Number(names[i], text);
        }
        OpenObject().vertices.push_back(point);
    }

    void StartTriangle(const XML_Char** attributes) {
        Object& object = OpenObject();
        Triangle triangle;
        Property property;
        const char* corners[3] = {"v1", "v2", "v3"};
        const char* properties[3] = {"p1", "p2", "p3"};
        for (int i = 0; i < 3; ++i) {
            triangle.v[i] = Index(attributes, "triangle", corners[i]);
            if (triangle.v[i] >= object.vertices.size())
                throw ThreeMfVertexOutOfRange(Here(), triangle.v[i], object.vertices.size());
            property.p[i] = OptionalIndex(attributes, properties[i]);
        }
        const std::uint32_t pid = OptionalIndex(attributes, "pid");
        property.pid = pid == kNone ? object.pid : GroupOf(pid);
        if (property.pid == kNone) {
            // Without a group the indices mean nothing; the solid's colour holds.
            property.p[0] = property.p[1] = property.p[2] = kNone;
        } else {
            if (property.p[0] == kNone) property.p[0] = property.pid == object.pid ? object.pindex : 0;
            for (int i = 1; i < 3; ++i)
                if (property.p[i] == kNone) property.p[i] = property.p[0];
            for (std::uint32_t p : property.p) CheckProperty(property.pid, p);
        }
        if (!object.properties.empty() || !(property == object.Own())) {
            if (object.properties.empty()) object.properties.resize(object.triangles.size(), object.Own());
            object.properties.push_back(property);
        }
        object.triangles.push_back(triangle);
    }

    // A reference to another model part of the package: noted, to be tied once that part is
    // read; true when there is one. A part's own path is no other part. Only the root model may
    // refer to other parts: a reference from one of those is skipped with a warning.
    bool OtherPart(const XML_Char** attributes, bool item, std::size_t index) {
        const XML_Char* path = SpacedAttribute(attributes, kProduction, "path");
        if (!path) return false;
        std::string_view part = Trimmed(path);
        while (part.starts_with('/')) part.remove_prefix(1);
        if (Same(part, Entry())) return false;
        if (part_ != 0) {
            if (warnings_) WarnThreeMfOtherPart(*warnings_, Here(), path);
            return true;
        }
        std::size_t known = 0;
        while (known < parts_.size() && !Same(parts_[known].path, part)) ++known;
        if (known == parts_.size()) parts_.push_back({std::string(part), {}, false});
        const std::size_t component = item ? 0 : objects[index].components.size();
        externals_.push_back(
            {item, index, component, known, Index(attributes, item ? "item" : "component", "objectid"), Line(), path});
        return true;
    }
    // Package part names are told apart without regard to case.
    static bool Same(std::string_view a, std::string_view b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
        return true;
    }

    std::uint32_t ObjectOf(const XML_Char** attributes, std::string_view element) const {
        const std::uint32_t id = Index(attributes, element, "objectid");
        const auto found = resources_.find(id);
        if (found == resources_.end() || !found->second.object) throw ThreeMfNoResource(Here(), id);
        return found->second.index;
    }

    void StartComponent(const XML_Char** attributes) {
        Object& owner = OpenObject();
        if (OtherPart(attributes, false, objects.size() - 1)) {
            if (part_ == 0) owner.components.push_back({kNone, Transform(attributes)});
            return;
        }
        const std::uint32_t object = ObjectOf(attributes, "component");
        owner.components.push_back({object, Transform(attributes)});
    }

    void StartItem(const XML_Char** attributes) {
        // The build of another part places nothing.
        if (part_ != 0) return;
        const bool other = OtherPart(attributes, true, items.size());
        Item item{other ? kNone : ObjectOf(attributes, "item"), Transform(attributes), {}, Line()};
        if (const XML_Char* part = Attribute(attributes, "partnumber")) item.partNumber = part;
        if (!other) placements_ += objects[item.object].placements;
        if (placements_ > kMostPlacements) throw ThreeMfTooNested(Here());
        items.push_back(std::move(item));
    }

public:
    // The other model parts the root model refers to, in the order first met.
    std::vector<std::string> OtherParts() const {
        std::vector<std::string> paths;
        for (const OtherModel& part : parts_) paths.push_back(part.path);
        return paths;
    }

    // The next bytes are the document of that part, with ids of its own.
    void BeginPart(std::string_view path) {
        if (part_ == 0) rootObjects_ = objects.size();
        else parts_[part_ - 1].resources = std::move(resources_);
        part_ = 0;
        while (part_ < parts_.size() && !Same(parts_[part_].path, path)) ++part_;
        if (part_ == parts_.size()) throw std::logic_error("not a part the model refers to");
        parts_[part_].read = true;
        ++part_;
        resources_.clear();
        stack_.clear();
        declared_.clear();
        Restart(path);
    }

    // Once every part there is has been read: ties each reference to its object. A reference to a
    // part the package lacks is skipped with a warning.
    void Link() {
        if (externals_.empty() || linked_) return;
        linked_ = true;
        if (part_ == 0) rootObjects_ = objects.size();
        else parts_[part_ - 1].resources = std::move(resources_);
        for (const External& external : externals_) {
            const PackagePlace at{rootEntry_, external.line};
            std::uint32_t object = kNone;
            const OtherModel& part = parts_[external.part];
            if (part.read) {
                const auto found = part.resources.find(external.id);
                if (found == part.resources.end() || !found->second.object) throw ThreeMfNoResource(at, external.id);
                object = found->second.index;
            } else if (warnings_) {
                WarnThreeMfOtherPart(*warnings_, at, external.path);
            }
            if (external.item) items[external.index].object = object;
            else objects[external.index].components[external.component].object = object;
        }
        std::erase_if(items, [](const Item& item) { return item.object == kNone; });
        for (Object& object : objects)
            std::erase_if(object.components, [](const Component& c) { return c.object == kNone; });
        // The root model's objects come first and refer only to objects before them or in
        // other parts, which are settled already.
        placements_ = 0;
        for (std::size_t i = 0; i < rootObjects_; ++i) Settle(objects[i], {rootEntry_, 0});
        for (const Item& item : items) {
            placements_ += objects[item.object].placements;
            if (placements_ > kMostPlacements) throw ThreeMfTooNested({rootEntry_, item.line});
        }
    }

private:

    WarningSink* warnings_;
    Extended (*parse_)(std::string_view);
    std::vector<Element> stack_;
    std::vector<std::pair<std::string, std::string>> declared_;  // on the model element
    std::unordered_map<std::uint32_t, Resource> resources_;
    std::set<std::string> skipped_, notRead_;
    std::uint64_t placements_ = 0;

    // The other model parts and the references to them.
    struct OtherModel {
        std::string path;
        std::unordered_map<std::uint32_t, Resource> resources;
        bool read;
    };
    struct External {
        bool item;                // else a component
        std::size_t index;        // of the item, or of the object that holds the component
        std::size_t component;    // its place among the object's components
        std::size_t part;         // in parts_
        std::uint32_t id;         // the object's id in that part
        std::uint64_t line;       // in the root model
        std::string path;         // as written
    };
    std::vector<OtherModel> parts_;
    std::vector<External> externals_;
    std::size_t part_ = 0;  // read now: 0 the root model, else 1 + its index in parts_
    std::string rootEntry_;
    std::size_t rootObjects_ = 0;
    bool linked_ = false;
};

ThreeMfModel::ThreeMfModel(std::string_view entry, WarningSink* warnings, bool reference)
    : parser_(std::make_unique<Parser>(entry, warnings, reference)) {}
ThreeMfModel::~ThreeMfModel() = default;
void ThreeMfModel::Feed(std::string_view bytes, bool last) { parser_->Feed(bytes, last); }
char* ThreeMfModel::Room(std::size_t n) { return parser_->Room(n); }
void ThreeMfModel::Filled(std::size_t n, bool last) { parser_->Filled(n, last); }
std::vector<std::string> ThreeMfModel::OtherParts() const { return parser_->OtherParts(); }
void ThreeMfModel::BeginPart(std::string_view path) { parser_->BeginPart(path); }
void ThreeMfModel::Link() { parser_->Link(); }

namespace {

// Places the build's objects: each mesh under its whole transform, its colours as textures. A
// mesh placed more than once over the build is declared once in its own coordinates and each of
// its placements is an object of its own under its whole matrix (MeshSink::Place), in the colour
// it would take there; a mesh placed once keeps its corners under the transform, in extended
// precision.
class Placer {
public:
    Placer(const ThreeMfModel::Parser& model, MeshSink& sink, RunState& run)
        : model_(model), sink_(sink), run_(run), meshes_(model.objects.size(), 0) {}

    // The item's solid colour, as a key of the texture table (kNoKey: the default colour).
    static constexpr std::uint64_t kNoKey = ~std::uint64_t{0};

    // Which meshes are declared: those placed more than once, unless a placement's colour lets
    // light through, which the pigment of a placement cannot. Their facets are passed on as
    // declared meshes, numbered 1, 2, ... in the order of the objects.
    void DeclareShared(SolidInfo& solid) {
        std::vector<std::uint64_t> uses(model_.objects.size(), 0);
        std::vector<bool> clear(model_.objects.size(), false);
        for (const Item& item : model_.items) {
            const Object& object = model_.objects[item.object];
            Count(item.object, kNone, kNone, Key(object.pid, object.pindex), uses, clear);
        }
        std::uint32_t number = 0;
        for (std::size_t i = 0; i < model_.objects.size(); ++i) {
            if (uses[i] < 2 || clear[i]) continue;
            const Object& object = model_.objects[i];
            meshes_[i] = ++number;
            solid.Name = !object.name.empty() ? ShortLine(AnsiFromUtf8(object.name))
                                              : ShortLine("Object " + std::to_string(object.id));
            solid.Color = ShortLine();
            solid.Mesh = number;
            solidKey_ = kNoKey;
            run_.BeginSolid(solid.Name);
            sink_.BeginSolid(solid);
            Facets(object, Matrix(), kNone, kNone, false);
            sink_.EndSolid(solid);
            run_.EndSolid();
        }
        solid.Mesh = 0;
    }

    // One item: the solid of its meshes placed once, begun at its first facet, then an object
    // per placement of a declared mesh.
    void PlaceItem(const Object& object, const Matrix& transform, SolidInfo& solid, std::uint64_t solidKey) {
        solid_ = &solid;
        solidKey_ = solidKey;
        begun_ = false;
        placements_.clear();
        Place(object, transform, kNone, kNone);
        if (begun_) {
            sink_.EndSolid(solid);
            run_.EndSolid();
        }
        for (const Placement& placement : placements_) {
            SolidInfo placed;
            placed.Name = solid.Name;
            const std::uint64_t key = Key(placement.pid, placement.pindex);
            placed.Color = key != kNoKey ? ColorText(*ColorOf(key)) : solid.Color;
            run_.BeginSolid(placed.Name);
            const Object& mesh = model_.objects[placement.object];
            const bool identity = placement.transform.Identity();
            for (const Triangle& triangle : mesh.triangles)
                for (std::uint32_t v : triangle.v) {
                    T3Pnt corner = mesh.vertices[v];
                    if (identity) Matrix::ApplyIdentity(corner);
                    else placement.transform.Apply(corner);
                    run_.Widen(corner);
                }
            Matrix34 matrix;
            matrix.m = placement.transform.m;
            sink_.Place(placed, meshes_[placement.object], matrix);
            run_.EndSolid();
        }
    }

    // The key of a property; kNoKey for a group without colours.
    std::uint64_t Key(std::uint32_t group, std::uint32_t index) const {
        if (group == kNone || !model_.groups[group].colours) return kNoKey;
        return std::uint64_t{group} << 32 | index;
    }
    const Rgba* ColorOf(std::uint64_t key) const {
        if (key == kNoKey) return nullptr;
        return &model_.groups[key >> 32].entries[key & 0xFFFFFFFFu];
    }
    static ShortLine ColorText(const Rgba& color) {
        return ColorOfFractions(Fraction(color.r), Fraction(color.g), Fraction(color.b));
    }

private:
    struct Placement {
        std::uint32_t object;
        Matrix transform;
        std::uint32_t pid, pindex;
    };

    // How often each mesh is placed, and whether any placement's colour lets light through.
    void Count(std::uint32_t index, std::uint32_t pid, std::uint32_t pindex, std::uint64_t solidKey,
               std::vector<std::uint64_t>& uses, std::vector<bool>& clear) const {
        const Object& object = model_.objects[index];
        if (object.pid != kNone) {
            pid = object.pid;
            pindex = object.pindex;
        }
        for (const Component& component : object.components) Count(component.object, pid, pindex, solidKey, uses, clear);
        if (object.triangles.empty()) return;
        ++uses[index];
        const std::uint64_t key = Key(pid, pindex);
        const Rgba* color = ColorOf(key != kNoKey ? key : solidKey);
        if (color && color->a != 255) clear[index] = true;
    }

    void Place(const Object& object, const Matrix& transform, std::uint32_t pid, std::uint32_t pindex) {
        if (object.pid != kNone) {
            pid = object.pid;
            pindex = object.pindex;
        }
        for (const Component& component : object.components)
            Place(model_.objects[component.object], component.transform.Then(transform), pid, pindex);
        if (object.triangles.empty()) return;
        const auto index = static_cast<std::uint32_t>(&object - model_.objects.data());
        if (meshes_[index] != 0) {
            placements_.push_back({index, transform, pid, pindex});
            return;
        }
        if (!begun_) {
            begun_ = true;
            run_.BeginSolid(solid_->Name);
            sink_.BeginSolid(*solid_);
        }
        Facets(object, transform, pid, pindex, true);
    }

    // The object's triangles under transform; widen: the corners are drawn where they are.
    void Facets(const Object& object, const Matrix& transform, std::uint32_t pid, std::uint32_t pindex, bool widen) {
        // A mirroring transform turns the facets inside out unless two corners change places.
        const bool mirrored = transform.Determinant() < 0, identity = transform.Identity();
        const Property own = object.Own();
        auto property = object.properties.begin();
        for (const Triangle& triangle : object.triangles) {
            const Property& p = object.properties.empty() ? own : *property++;
            std::uint64_t keys[3];
            for (int i = 0; i < 3; ++i) {
                keys[i] = p.pid != kNone ? Key(p.pid, p.p[i]) : pid != kNone ? Key(pid, pindex) : kNoKey;
                face_.Vertices[i] = object.vertices[triangle.v[i]];
                if (identity) Matrix::ApplyIdentity(face_.Vertices[i]);
                else transform.Apply(face_.Vertices[i]);
                if (widen) run_.Widen(face_.Vertices[i]);
            }
            face_.HasColors = keys[0] != keys[1] || keys[0] != keys[2];
            if (face_.HasColors)
                for (int i = 0; i < 3; ++i) face_.Colors[i] = Fractions(keys[i]);
            face_.Texture = TextureOf(keys[0]);
            if (mirrored) {
                std::swap(face_.Vertices[1], face_.Vertices[2]);
                std::swap(face_.Colors[1], face_.Colors[2]);
            }
            sink_.Facet(face_);
        }
    }

    static Extended Fraction(std::uint8_t byte) { return static_cast<Extended>(byte) / 255; }

    TColor Fractions(std::uint64_t key) const {
        const Rgba* color = ColorOf(key);
        if (!color && solidKey_ != kNoKey) color = ColorOf(solidKey_);
        if (!color) return {1, 1, 1};
        return {Fraction(color->r), Fraction(color->g), Fraction(color->b)};
    }

    // The solid's own colour needs no texture, unless it lets light through.
    std::uint16_t TextureOf(std::uint64_t key) {
        const Rgba* color = ColorOf(key);
        if (!color || (key == solidKey_ && color->a == 255)) return 0;
        const auto [found, added] = textures_.emplace(key, static_cast<std::uint16_t>(textures_.size() + 1));
        if (added) {
            if (textures_.size() > 0xFFFF) throw ThreeMfTooManyColors();
            Material material(ColorText(*color));
            material.Transmit = 1 - Fraction(color->a);
            const Group& group = model_.groups[key >> 32];
            if (!group.names.empty()) material.Name = ShortLine(AnsiFromUtf8(group.names[key & 0xFFFFFFFFu]));
            sink_.DefineTexture(found->second, material);
        }
        return found->second;
    }

    const ThreeMfModel::Parser& model_;
    MeshSink& sink_;
    RunState& run_;
    TFace face_;
    std::uint64_t solidKey_ = kNoKey;
    std::unordered_map<std::uint64_t, std::uint16_t> textures_;
    std::vector<std::uint32_t> meshes_;  // per object: its declared mesh's number, 0 for none
    SolidInfo* solid_ = nullptr;          // the item's
    bool begun_ = false;                  // its solid has begun
    std::vector<Placement> placements_;   // the item's of declared meshes, in the order met
};

}  // namespace

void ThreeMfModel::Emit(MeshSink& sink, SolidInfo& solid, RunState& run, const ShortLine& defaultColor) const {
    parser_->Link();
    const Parser& model = *parser_;
    bool any = false;
    for (const Item& item : model.items) any = any || model.objects[item.object].placesTriangle;
    if (!any) throw ThreeMfNoTriangle();
    for (const Item& item : model.items) model.CheckTransforms(model.objects[item.object], item.transform, item.line);
    sink.BeginFile(model.source);
    Placer placer(model, sink, run);
    placer.DeclareShared(solid);
    std::uint64_t number = 0;
    for (const Item& item : model.items) {
        ++number;
        const Object& object = model.objects[item.object];
        if (!object.placesTriangle) continue;
        // The core's texts are Windows-1252; the model's are UTF-8.
        solid.Name = !object.name.empty()       ? ShortLine(AnsiFromUtf8(object.name))
                     : !item.partNumber.empty() ? ShortLine(AnsiFromUtf8(item.partNumber))
                                                : ShortLine("Item " + std::to_string(number));
        const std::uint64_t key = placer.Key(object.pid, object.pindex);
        const Rgba* color = placer.ColorOf(key);
        solid.Color = color ? Placer::ColorText(*color) : defaultColor;
        placer.PlaceItem(object, item.transform, solid, key);
    }
    sink.EndFile();
}

}  // namespace meshmill
