#pragma once
// The XML of a 3MF package, streamed through expat (never held as a tree): the package's root
// relationships, which name the model part, and the model itself, whose objects are kept in
// compact tables until its build places them, one solid per build item.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/shortline.h"

namespace meshmill {

class MeshSink;
class RunState;
class WarningSink;
struct SolidInfo;

// Which part _rels/.rels names as the 3D model; fed in chunks, empty when it names none.
class ThreeMfRelationships {
public:
    explicit ThreeMfRelationships(std::string_view entry);
    ~ThreeMfRelationships();
    // Raises ThreeMfBadXml for XML that is not well-formed.
    void Feed(std::string_view bytes, bool last);
    // The model's part name inside the package, without a leading "/".
    const std::string& ModelPart() const noexcept;

private:
    struct Parser;
    std::unique_ptr<Parser> parser_;
};

class ThreeMfModel {
public:
    // entry names the part in faults; reference: numbers by the exact reference code.
    ThreeMfModel(std::string_view entry, WarningSink* warnings, bool reference);
    ~ThreeMfModel();
    ThreeMfModel(const ThreeMfModel&) = delete;
    ThreeMfModel& operator=(const ThreeMfModel&) = delete;

    // The model's bytes in order; raises EConvertError for any fault, with its entry and line.
    void Feed(std::string_view bytes, bool last);
    // Or straight into the parser's buffer: up to n bytes at Room(n), then Filled with their count.
    char* Room(std::size_t n);
    void Filled(std::size_t n, bool last);

    // The other model parts the model's components and items refer to (production paths), in the
    // order first met; each that the package has is then read: BeginPart, then its bytes as above.
    std::vector<std::string> OtherParts() const;
    void BeginPart(std::string_view path);
    // After the last part: ties the references to their objects (one to a part not read is
    // skipped with a warning). Raises EConvertError for an id the part lacks.
    void Link();

    // After the last bytes (and Link, which it does itself when not done): one solid per build
    // item that places a triangle, each with the corners under the item's whole transform.
    // defaultColor colours objects without a colour.
    // Raises ThreeMfNoTriangle when the build places none (before anything is passed on).
    void Emit(MeshSink& sink, SolidInfo& solid, RunState& run, const ShortLine& defaultColor) const;

    struct Parser;  // the parser and the tables it fills, known to the .cpp only

private:
    std::unique_ptr<Parser> parser_;
};

}  // namespace meshmill
