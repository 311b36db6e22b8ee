#pragma once
// What a file holds, told by its bytes: the reader for an input, a kind the tool does not read,
// and whether an existing output is a mesh a run would destroy.

#include <string>
#include <string_view>

#include "core/read/registry.h"

namespace meshmill::cli {

// The kind of a file no reader takes, by its signature ("a PNG image, not a mesh file", in the
// user's language); head is its first bytes, tail its last (a ZIP's directory, where a 3MF names
// its model). Empty when none is recognised. certainOnly: only the binary signatures, which no
// text file starts with.
std::string ForeignKind(std::string_view head, std::string_view tail, bool certainOnly);

struct ReaderChoice {
    const ReaderFormat* reader = nullptr;
    std::string problem;  // why the file is refused, without its name; empty when reader is set
};

// The reader of a named input by its content: a binary STL whose size fits is STL; a file with a
// foreign signature is refused; then a reader's extension decides; an empty file is refused; a
// file of a foreign text kind is refused; else the reader the content fits best, if likely. A
// file that is not a regular one (a pipe, a device) or cannot be read is left to the reader of
// its name, which reads it or says why not.
ReaderChoice ChooseReader(const std::string& name);

// For an output name that exists as a regular file holding a mesh (by content or by a reader's
// extension): what it holds ("STL", or a kind not read yet as "PLY mesh" in the user's language);
// else empty.
std::string MeshInputKind(const std::string& name);

}  // namespace meshmill::cli
