/*
 * Makes a uniquely named directory under the system's temporary path and deletes it with its
 * contents on destruction. The file helpers use binary streams and throw when a file cannot be
 * opened.
 */
#include "support/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace meshmill::test {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "meshmill-test-XXXXXX").string();
    // mkdtemp replaces the six X in place, so pattern holds the real name only after this call.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // A test may leave read-only files or folders behind; make them removable first.
    for (auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored))
        std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

void WriteFile(const std::string& name, std::string_view bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushing here makes a full disk throw; the stream's destructor would drop the error. A
    // failed open also ends here.
    if (!out.flush()) throw std::runtime_error("cannot write " + name);
}

std::string ReadFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + name);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace meshmill::test
