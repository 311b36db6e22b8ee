#include "core/io/zip_package.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstdio>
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
    // A descriptor of its own, closed on exec like every other of the run (zip_fdopen would make
    // one that a program started meanwhile inherits). libzip seeks for itself; the input's own
    // place, which it shares, is not used again by the run.
    const int fd = ::fcntl(input.Descriptor(), F_DUPFD_CLOEXEC, 0);
    std::FILE* file = fd < 0 ? nullptr : ::fdopen(fd, "rb");
    if (!file) {
        if (fd >= 0) ::close(fd);
        throw ZipFailure(ZipFailure::Kind::Damaged, {}, ReasonOf(ZIP_ER_OPEN));
    }
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_filep_create(file, 0, -1, &error);
    if (source) archive_ = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!source || !archive_) {
        // The source closes the file when it is freed; without one, the file is closed here.
        if (source) zip_source_free(source);
        else std::fclose(file);
        const int code = zip_error_code_zip(&error);
        zip_error_fini(&error);
        throw ZipFailure(code == ZIP_ER_NOZIP ? ZipFailure::Kind::NotZip : ZipFailure::Kind::Damaged, {},
                         ReasonOf(code));
    }
    zip_error_fini(&error);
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
