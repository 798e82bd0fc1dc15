#include "base/sys_errors.h"

#include <cerrno>

namespace rr {

std::string system_error_text(int err) {
    switch (err) {
        case ENOENT:
            return "file o cartella inesistente";
        case EACCES:
            return "permesso negato";
        case EPERM:
            return "operazione non permessa";
        case ENOSPC:
            return "spazio su disco esaurito";
        case EDQUOT:
            return "quota del disco superata";
        case EROFS:
            return "file system di sola lettura";
        case EEXIST:
            return "il file esiste già";
        case ENOTDIR:
            return "un elemento del percorso non è una cartella";
        case EISDIR:
            return "è una cartella";
        case ENOTEMPTY:
            return "la cartella non è vuota";
        case EXDEV:
            return "file su dischi diversi";
        case EBUSY:
            return "risorsa occupata";
        case EIO:
            return "errore di lettura o scrittura sul disco";
        case EMFILE:
        case ENFILE:
            return "troppi file aperti";
        case ENAMETOOLONG:
            return "nome del file troppo lungo";
        case ELOOP:
            return "troppi collegamenti simbolici";
        case ENOMEM:
            return "memoria insufficiente";
        case EINVAL:
            return "argomento non valido";
        case EFBIG:
            return "file troppo grande";
        case EPIPE:
            return "uscita chiusa";
        case ETXTBSY:
            return "file in uso";
        case EAGAIN:
            return "risorsa temporaneamente non disponibile";
        case EINTR:
            return "operazione interrotta";
        case ENXIO:
            return "dispositivo inesistente";
        case ENODEV:
            return "dispositivo non adatto";
        case ESTALE:
            return "file di rete non più valido";
        default:
            return "errore di sistema " + std::to_string(err);
    }
}

std::string system_error_text(const std::error_code& ec) {
    if (ec.category() == std::generic_category() || ec.category() == std::system_category())
        return system_error_text(ec.value());
    return "errore " + std::to_string(ec.value());
}

}  // namespace rr
