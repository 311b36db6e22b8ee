#pragma once
// ZIP archives for the 3MF tests, written through libzip.

#include <string>
#include <utility>
#include <vector>

namespace meshmill::test {

using ZipEntries = std::vector<std::pair<std::string, std::string>>;

// The entries in order, deflated, or stored as they are (so that a byte of an entry can be
// found and damaged).
void WriteZip(const std::string& name, const ZipEntries& entries, bool stored = false);

// A 3MF package: content types, the root relationship to 3D/3dmodel.model, and that model.
void Write3mf(const std::string& name, const std::string& model);

}  // namespace meshmill::test
