#pragma once
// A ZIP package (3MF) read entry by entry, in chunks: the file layer's side of it, so that a
// reader only ever sees bytes. An entry is looked up by its name inside the package; nothing
// outside the package is ever opened by an entry's name.

#include <cstddef>
#include <exception>
#include <string>
#include <string_view>

namespace meshmill {

class LineFile;

// What went wrong with the package, in libzip's words (English); the reader words the fault.
class ZipFailure : public std::exception {
public:
    enum class Kind {
        NotSeekable,  // a pipe or a terminal: a ZIP's directory lies at its end
        NotZip,       // no ZIP archive at all
        Damaged,      // the archive or an entry cannot be read
    };
    ZipFailure(Kind kind, std::string entry, std::string reason)
        : kind_(kind), entry_(std::move(entry)), reason_(std::move(reason)) {}
    Kind What() const noexcept { return kind_; }
    const std::string& Entry() const noexcept { return entry_; }  // empty: the archive as a whole
    const std::string& Reason() const noexcept { return reason_; }
    const char* what() const noexcept override { return reason_.c_str(); }

private:
    Kind kind_;
    std::string entry_, reason_;
};

class ZipPackage {
public:
    // The package of the file input has open, read through a descriptor of its own, so that the
    // file read is the one the run opened (and checked against its output). Raises ZipFailure.
    explicit ZipPackage(const LineFile& input);
    ~ZipPackage();
    ZipPackage(const ZipPackage&) = delete;
    ZipPackage& operator=(const ZipPackage&) = delete;

    // Whether an entry of that name exists, ignoring case as package part names do.
    bool Has(std::string_view name) const;

    // One entry's bytes, streamed: its declared size is never trusted for anything.
    class Entry {
    public:
        ~Entry();
        Entry(Entry&& other) noexcept;
        Entry(const Entry&) = delete;
        Entry& operator=(const Entry&) = delete;
        Entry& operator=(Entry&&) = delete;
        // Up to n bytes; 0 at the end. Raises ZipFailure for a damaged entry (a bad checksum is
        // learnt at its end).
        std::size_t Read(char* to, std::size_t n);
        const std::string& Name() const noexcept { return name_; }

    private:
        friend class ZipPackage;
        Entry(void* file, std::string name) : file_(file), name_(std::move(name)) {}
        void* file_;
        std::string name_;
    };
    // The entry named so (raises ZipFailure when it cannot be opened; ask Has first).
    Entry Open(std::string_view name) const;

private:
    void* archive_ = nullptr;
};

}  // namespace meshmill
