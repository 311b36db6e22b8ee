#include "cli/content.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <optional>

#include "cli/messages.h"

namespace meshmill::cli {

namespace {

constexpr std::size_t kHead = 4096, kTail = 65536;

struct Bytes {
    std::string head, tail;
    std::uint64_t size = 0;
};

// The first and last bytes of a regular file; nothing for anything else or a file not readable.
std::optional<Bytes> ReadEnds(const std::string& name) {
    // Opening a FIFO would meet its writer; only a regular file is looked into.
    struct stat named;
    if (::stat(name.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) return std::nullopt;
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat st;
    std::optional<Bytes> bytes;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        bytes.emplace();
        bytes->size = static_cast<std::uint64_t>(st.st_size);
        auto readAt = [fd](std::string& to, std::size_t n, off_t at) {
            to.resize(n);
            std::size_t got = 0;
            while (got < n) {
                const ssize_t r = ::pread(fd, to.data() + got, n - got, at + static_cast<off_t>(got));
                if (r <= 0) break;
                got += static_cast<std::size_t>(r);
            }
            to.resize(got);
        };
        readAt(bytes->head, static_cast<std::size_t>(std::min<std::uint64_t>(bytes->size, kHead)), 0);
        if (bytes->size > kHead) {
            const std::uint64_t n = std::min<std::uint64_t>(bytes->size - kHead, kTail);
            readAt(bytes->tail, static_cast<std::size_t>(n), static_cast<off_t>(bytes->size - n));
        }
    }
    ::close(fd);
    return bytes;
}

bool StartsWith(std::string_view text, std::string_view start) { return text.substr(0, start.size()) == start; }

// Whether a line of text starts with the word and a blank.
bool HasLineStarting(std::string_view text, std::string_view word) {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find_first_of("\r\n", at), text.size());
        const std::string_view line = text.substr(at, end - at);
        if (StartsWith(line, word) && line.size() > word.size() && (line[word.size()] == ' ' || line[word.size()] == '\t'))
            return true;
        at = end + 1;
    }
    return false;
}

// A kind of file recognised and not read: the whole message, English, each one translated whole
// (the kind's article and the sentence's order differ between languages); for a mesh, also its
// kind as a refused output names it.
struct Foreign {
    const char* message;
    const char* mesh = nullptr;
};


constexpr Foreign kZip{N_("a ZIP archive, not a mesh file")};
constexpr Foreign kPov{N_("a POV-Ray file, not a mesh file")};
constexpr Foreign kEmpty{N_("an empty file, not a mesh file")};

std::string ReadersNamed() {
    std::string list;
    for (const ReaderFormat& reader : Readers()) {
        if (!list.empty()) list += ", ";
        list.append(reader.title).append(" .").append(reader.extensions[0]);
    }
    return list;
}

// A ZIP archive that names the 3MF model part: in a local header near its start, or in the
// directory at its end.
bool IsThreeMfPackage(std::string_view head, std::string_view tail) {
    if (!StartsWith(head, "PK\x03\x04")) return false;
    constexpr std::string_view model = "3D/3dmodel.model";
    return head.find(model) != std::string_view::npos || tail.find(model) != std::string_view::npos;
}

const Foreign* Recognised(std::string_view head, std::string_view tail, bool certainOnly) {
    if (StartsWith(head, "PK\x03\x04") || StartsWith(head, "PK\x05\x06"))
        return IsThreeMfPackage(head, tail) ? nullptr : &kZip;
    static constexpr std::array<std::pair<std::string_view, Foreign>, 8> kSignatures{{
        {"\x89PNG\r\n\x1a\n", {N_("a PNG image, not a mesh file")}},
        {"\xFF\xD8\xFF", {N_("a JPEG image, not a mesh file")}},
        {"GIF87a", {N_("a GIF image, not a mesh file")}},
        {"GIF89a", {N_("a GIF image, not a mesh file")}},
        {"%PDF-", {N_("a PDF document, not a mesh file")}},
        {"\x1f\x8b", {N_("a gzip-compressed file, not a mesh file")}},
        {"BZh", {N_("a bzip2-compressed file, not a mesh file")}},
        {"\xFD" "7zXZ", {N_("an xz-compressed file, not a mesh file")}},
    }};
    for (const auto& [signature, kind] : kSignatures)
        if (StartsWith(head, signature)) return &kind;
    if (certainOnly) return nullptr;
    for (std::string_view directive : {"#declare", "#version", "#include", "#ifndef"})
        if (HasLineStarting(head, directive)) return &kPov;
    return nullptr;
}

}  // namespace

std::string ForeignKind(std::string_view head, std::string_view tail, bool certainOnly) {
    const Foreign* kind = Recognised(head, tail, certainOnly);
    return kind ? Tr(kind->message) : std::string();
}

ReaderChoice ChooseReader(const std::string& name) {
    const std::optional<Bytes> bytes = ReadEnds(name);
    if (!bytes) return {&ReaderFor(name), {}};
    const auto fit = [&](const ReaderFormat& reader) { return reader.contentFit(bytes->head, bytes->size); };
    for (const ReaderFormat& reader : Readers())
        if (fit(reader) == ContentFit::Certain) return {&reader, {}};
    if (IsThreeMfPackage(bytes->head, bytes->tail)) return {ReaderNamed("3mf"), {}};
    if (std::string kind = ForeignKind(bytes->head, bytes->tail, true); !kind.empty()) return {nullptr, kind};
    // A file named for a reader keeps it: its own messages say what is wrong in it.
    if (const ReaderFormat* named = ReaderByExtension(name)) return {named, {}};
    if (bytes->size == 0) return {nullptr, Tr(kEmpty.message)};
    if (std::string kind = ForeignKind(bytes->head, bytes->tail, false); !kind.empty()) return {nullptr, kind};
    const ReaderFormat* best = nullptr;
    for (const ReaderFormat& reader : Readers())
        if (fit(reader) >= ContentFit::Likely && (!best || fit(reader) > fit(*best))) best = &reader;
    if (best) return {best, {}};
    return {nullptr, Fill(Tr("not a mesh file Meshmill reads (%s)"), {ReadersNamed()})};
}

std::string MeshInputKind(const std::string& name) {
    const std::optional<Bytes> bytes = ReadEnds(name);
    if (!bytes) return {};
    if (const ReaderFormat* named = ReaderByExtension(name)) return std::string(named->title);
    for (const ReaderFormat& reader : Readers())
        if (reader.contentFit(bytes->head, bytes->size) >= ContentFit::Likely) return std::string(reader.title);
    if (IsThreeMfPackage(bytes->head, bytes->tail)) return "3MF";
    // Meshes of formats not read yet are as much worth keeping.
    const Foreign* kind = Recognised(bytes->head, bytes->tail, false);
    return kind && kind->mesh ? Tr(kind->mesh) : std::string();
}

}  // namespace meshmill::cli
