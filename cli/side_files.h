#pragma once
// The images a model uses, copied beside its output under plain ASCII names (OUTPUTBASE_1.png,
// ...), since POV-Ray finds images only from its working folder and library path and cannot read
// other bytes in a string. Each copy is written to a temporary file and put in place with the
// output, or removed with it.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/replace.h"
#include "core/write/materials.h"

namespace meshmill::cli {

// Raised by Place when the output is standard output, where no file can lie beside it.
struct ImagesNeedAFile {};

class SideFiles final : public ImagePlacer {
public:
    // output is the target the run writes (not its temporary file). With toStandardOutput every
    // image is refused by ImagesNeedAFile.
    SideFiles(std::string output, bool toStandardOutput)
        : output_(std::move(output)), toStandardOutput_(toStandardOutput) {}
    ~SideFiles();
    SideFiles(const SideFiles&) = delete;
    SideFiles& operator=(const SideFiles&) = delete;

    // Checks the file by its content, copies it to a temporary file beside the output and returns
    // the name the output gives it; the same file again gets the same name. A file already beside
    // the output is never replaced: one with the same bytes is used as the copy.
    PlacedImage Place(std::string_view sourcePath) override;
    // The same for an image's bytes held in memory, under the same names and rules.
    PlacedImage PlaceBytes(const std::shared_ptr<const std::string>& bytes) override;

    // Puts every copy in place; returns an empty text or why one could not be.
    std::string Commit();
    // The images beside the output that it names, as paths, once committed.
    const std::vector<std::string>& Written() const noexcept { return written_; }

private:
    struct Copy {
        std::string path;  // beside the output
        std::unique_ptr<Replacement> file;  // null: the file there already holds the image
    };
    using Identity = std::pair<std::uint64_t, std::uint64_t>;  // device, inode

    std::string output_;
    bool toStandardOutput_;
    std::map<Identity, PlacedImage> bySource_;  // every source placed, by the file it is
    // Every image in memory placed, by its bytes; held, so that no other takes their address.
    std::map<const std::string*, std::pair<std::shared_ptr<const std::string>, PlacedImage>> byBytes_;
    std::vector<Copy> copies_;
    std::vector<unsigned> numbers_;  // in the copies' names
    std::vector<std::string> written_;
};

// The base of the copies' names for an output: its base name with every byte but ASCII letters,
// digits, '-' and '_' made '_' ("model" when nothing is left).
std::string SideBaseName(std::string_view output);

}  // namespace meshmill::cli
