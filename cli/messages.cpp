#include "cli/messages.h"

#include <libintl.h>

#include <cerrno>
#include <charconv>
#include <clocale>
#include <cstdlib>
#include <filesystem>

#include "core/text.h"

namespace meshmill::cli {

namespace {

constexpr const char* Domain = "meshmill-convert";

std::string Decimal(std::uint64_t n) {
    char digits[24];
    return std::string(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
}

// Texts of our own, not strerror: that follows the C locale, which the tool keeps for numbers.
const char* SystemReason(int err) noexcept {
    switch (err) {
    case ENOENT: return Tr("No such file or directory");
    case EISDIR: return Tr("Is a directory");
    case EACCES:
    case EPERM: return Tr("Permission denied");
    case ENOSPC:
#if defined(EDQUOT) && EDQUOT != ENOSPC
    case EDQUOT:
#endif
        return Tr("No space left on device");
    case EFBIG: return Tr("File too large");
    case EROFS: return Tr("Read-only file system");
    case ENOTDIR: return Tr("Not a directory");
    case ENAMETOOLONG: return Tr("File name too long");
    case ELOOP: return Tr("Too many levels of symbolic links");
    case EMFILE:
    case ENFILE: return Tr("Too many open files");
    case ETXTBSY: return Tr("Text file busy");
    case EPIPE: return Tr("Broken pipe");
    case EIO: return Tr("Input/output error");
    default: return nullptr;
    }
}

}  // namespace

std::string Fill(const char* format, const std::vector<std::string>& values) {
    std::string text = format;
    std::size_t from = 0;
    for (const std::string& value : values) {
        const std::size_t at = text.find("%s", from);
        if (at == std::string::npos) break;
        text.replace(at, 2, value);
        from = at + value.size();
    }
    return text;
}

std::string JoinedOr(const std::vector<std::string>& items) {
    if (items.empty()) return {};
    std::string list = items[0];
    for (std::size_t i = 1; i + 1 < items.size(); ++i) list += ", " + items[i];
    // Only the last two are joined by the word, whose place the language decides.
    return items.size() == 1 ? list : Fill(Tr("%s or %s"), {list, items.back()});
}

std::string Worded(const char* englishFormat, const std::vector<std::string>& values) {
    std::vector<std::string> shown;
    for (const std::string& value : values) shown.push_back(Utf8FromAnsi(value));
    return Fill(Tr(englishFormat), shown);
}

const char* Tr(const char* english) noexcept { return ::dgettext(Domain, english); }

void UseUserLanguage() noexcept {
    // Only the messages' category: the rest of the C locale stays "C" for the core.
    std::setlocale(LC_MESSAGES, "");
#ifdef MESHMILL_LOCALEDIR
    const char* folder = MESHMILL_LOCALEDIR;
#else
    const char* folder = nullptr;
#endif
    // The tests run the tool from the build tree, whose catalogue lies beside it.
    if (const char* own = std::getenv("MESHMILL_LOCALEDIR"); own && *own) folder = own;
    if (folder) ::bindtextdomain(Domain, folder);
    ::bind_textdomain_codeset(Domain, "UTF-8");
}

std::string SystemCause(int err) {
    if (const char* reason = SystemReason(err)) return reason;
    return Fill(Tr("input/output error %s"), {Decimal(static_cast<std::uint64_t>(err))});
}

std::string Cause(const Exception& error) {
    switch (error.Kind()) {
    case Fault::System: return SystemCause(error.SystemError());
    case Fault::SameFile: return Tr("is the input file too; the output would destroy it");
    case Fault::BadNumber: return Fill(Tr("'%s' is not a valid number"), {Utf8FromAnsi(error.Token())});
    case Fault::Other: break;
    }
    if (error.EnglishFormat()) return Worded(error.EnglishFormat(), error.EnglishValues());
    return Utf8FromAnsi(error.Message());
}

std::string FaultLine(const Exception& error, const std::string& input, const std::string& output) {
    // An output that is the input is the output's fault.
    const bool atOutput = error.Role() == FileRole::Output || error.Kind() == Fault::SameFile;
    std::string file = atOutput ? output : input;
    if (auto* io = dynamic_cast<const EInOutError*>(&error); io && !io->File().empty()) file = io->File();
    if (file == "-") file = atOutput ? Tr("standard output") : Tr("standard input");

    std::string line = "meshmill-convert: " + file;
    if (error.Line() > 0) line += ":" + Decimal(error.Line());
    // A file that cannot be created for a missing folder: the folder is the cause.
    if (error.Kind() == Fault::System && error.SystemError() == ENOENT && atOutput) {
        const std::string folder = std::filesystem::path(file).parent_path().string();
        if (!folder.empty()) return line + ": " + Fill(Tr("the folder %s does not exist"), {folder});
    }
    return line + ": " + Cause(error);
}

}  // namespace meshmill::cli
