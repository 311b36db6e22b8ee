#include "core/io/zip_package.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <utility>

#include "core/lines.h"

namespace meshmill {

namespace {

std::string ReasonOf(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string reason = zip_error_strerror(&error);
    zip_error_fini(&error);
    return reason;
}

zip_t* Archive(void* archive) { return static_cast<zip_t*>(archive); }

}  // namespace

ZipPackage::ZipPackage(const LineFile& input) {
    struct stat st;
    if (!input.IsOpen() || ::fstat(input.Descriptor(), &st) != 0 || !S_ISREG(st.st_mode))
        throw ZipFailure(ZipFailure::Kind::NotSeekable, {}, {});
    const int fd = ::fcntl(input.Descriptor(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) throw ZipFailure(ZipFailure::Kind::Damaged, {}, ReasonOf(ZIP_ER_OPEN));
    int code = 0;
    // libzip seeks for itself, from the start of the archive; the input's own place is shared
    // with it but never used again by the run.
    archive_ = zip_fdopen(fd, ZIP_RDONLY, &code);
    if (archive_ == nullptr) {
        ::close(fd);
        throw ZipFailure(code == ZIP_ER_NOZIP ? ZipFailure::Kind::NotZip : ZipFailure::Kind::Damaged, {},
                         ReasonOf(code));
    }
}

ZipPackage::~ZipPackage() { zip_discard(Archive(archive_)); }

bool ZipPackage::Has(std::string_view name) const {
    return zip_name_locate(Archive(archive_), std::string(name).c_str(), ZIP_FL_NOCASE) >= 0;
}

ZipPackage::Entry ZipPackage::Open(std::string_view name) const {
    const std::string entry(name);
    const zip_int64_t index = zip_name_locate(Archive(archive_), entry.c_str(), ZIP_FL_NOCASE);
    if (index < 0) throw ZipFailure(ZipFailure::Kind::Damaged, entry, ReasonOf(ZIP_ER_NOENT));
    zip_file_t* file = zip_fopen_index(Archive(archive_), static_cast<zip_uint64_t>(index), 0);
    if (file == nullptr)
        throw ZipFailure(ZipFailure::Kind::Damaged, entry, zip_error_strerror(zip_get_error(Archive(archive_))));
    return Entry(file, entry);
}

ZipPackage::Entry::Entry(Entry&& other) noexcept
    : file_(std::exchange(other.file_, nullptr)), name_(std::move(other.name_)) {}

ZipPackage::Entry::~Entry() {
    if (file_) zip_fclose(static_cast<zip_file_t*>(file_));
}

std::size_t ZipPackage::Entry::Read(char* to, std::size_t n) {
    auto* file = static_cast<zip_file_t*>(file_);
    const zip_int64_t got = zip_fread(file, to, n);
    if (got < 0) throw ZipFailure(ZipFailure::Kind::Damaged, name_, zip_error_strerror(zip_file_get_error(file)));
    return static_cast<std::size_t>(got);
}

}  // namespace meshmill
