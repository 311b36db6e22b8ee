// The texts of EInOutError and the table code of a system call's errno.
#include <cerrno>
#include <charconv>
#include <string>

#include "core/errors.h"
#include "core/io/system_calls.h"
#include "core/lines.h"

namespace meshmill {

namespace {

std::string GeneralMessage(int code) {
    char digits[16];
    auto end = std::to_chars(digits, digits + sizeof digits, code).ptr;
    return "I/O-Fehler " + std::string(digits, end);
}

// The table code that a system reason belongs to, 0 when it has none.
int TableCodeFor(int err) noexcept {
    switch (err) {
    case ENOTDIR:
    case ENAMETOOLONG:
    case EINVAL:
    case ELOOP:
        return InvalidName;
    case EMFILE:
    case ENFILE:
        return TooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
        return AccessDenied;
    case ENOSPC:
#if defined(EDQUOT) && EDQUOT != ENOSPC
    case EDQUOT:
#endif
    case EFBIG:  // the file-size limit: to the user the medium is full
        return DiskFull;
    default:
        return 0;
    }
}

}  // namespace

EInOutError::EInOutError(int code) : Exception(MessageFor(code)), code_(code) {}

std::string EInOutError::MessageFor(int code) {
    switch (code) {
    case FileNotFound: return "Datei nicht gefunden";
    case InvalidName: return "Ung\xFC" "ltiger Dateiname";
    case TooManyOpenFiles: return "Zu viele Dateien ge\xF6" "ffnet";
    case AccessDenied: return "Dateizugriff verweigert";
    case InvalidDrive: return "Ung\xFC" "ltiges Laufwerk";
    case ReadPastEnd: return "Lesen nach Dateiende (EOF)";
    case DiskFull: return "Kapazit\xE4" "t des Datentr\xE4" "gers ersch\xF6" "pft";
    case InvalidNumericInput: return "Ung\xFC" "ltige numerische Eingabe";
    default: return GeneralMessage(code);
    }
}

EInOutError ErrorForErrno(int err) {
    // Reasons outside the table keep their own number, even one that equals a table code.
    EInOutError error = TableCodeFor(err) ? EInOutError(TableCodeFor(err)) : EInOutError(err, GeneralMessage(err));
    error.SetSystemError(err);
    return error;
}

EInOutError ErrorForErrno(int code, int err) {
    EInOutError error(code);
    error.SetSystemError(err);
    return error;
}

}  // namespace meshmill
