#include "core/read/registry.h"

#include "core/read/render_reader.h"
#include "core/read/stl_reader.h"

namespace meshmill {

namespace {

// One line per format.
constexpr ReaderFormat kReaders[] = {
    {"slp", "Render", {"slp"}, true, TextFacetsAbout, 0, ReadRenderRun},
    {"stl", "STL", {"stl"}, false, StlFacetsAbout, 240, ReadStlRun},
};

}  // namespace

std::span<const ReaderFormat> Readers() { return kReaders; }

const ReaderFormat* ReaderNamed(std::string_view name) {
    for (const ReaderFormat& reader : kReaders)
        if (reader.name == name) return &reader;
    return nullptr;
}

bool HasExtension(std::string_view fileName, std::string_view extension) {
    if (extension.empty() || fileName.size() <= extension.size()) return false;
    const std::string_view tail = fileName.substr(fileName.size() - extension.size());
    if (fileName[fileName.size() - extension.size() - 1] != '.') return false;
    for (std::size_t i = 0; i < tail.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c | 0x20) : c; };
        if (lower(tail[i]) != lower(extension[i])) return false;
    }
    return true;
}

const ReaderFormat& ReaderFor(std::string_view fileName) {
    for (const ReaderFormat& reader : kReaders)
        for (std::string_view extension : reader.extensions)
            if (HasExtension(fileName, extension)) return reader;
    return kReaders[0];
}

}  // namespace meshmill
