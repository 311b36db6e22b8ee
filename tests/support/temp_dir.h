#pragma once
// A fresh directory per test, removed afterwards, so tests can run side by side under ctest -j.

#include <filesystem>
#include <string>
#include <string_view>

namespace meshmill::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::string File(std::string_view name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// Whole-file helpers, bytes unchanged.
void WriteFile(const std::string& name, std::string_view bytes);
std::string ReadFile(const std::string& name);

}  // namespace meshmill::test
