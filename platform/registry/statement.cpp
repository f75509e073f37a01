/*
 * Maps SQLite result codes onto the registry's platform error codes, so a failed statement's code
 * can be returned straight from a registry call.
 */
#include "statement.h"

namespace platform::registry {

LONG ErrorFromSqlite(int code) {
    // Only the low byte, the primary result code, is compared. Extended codes therefore fall into
    // the case of their primary code.
    switch (code & 0xff) {
        case SQLITE_OK:
        case SQLITE_ROW:
        case SQLITE_DONE:
            return ERROR_SUCCESS;
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
        case SQLITE_FORMAT:
        case SQLITE_SCHEMA:
        case SQLITE_ERROR:
            return ERROR_BADDB;
        case SQLITE_NOMEM:
            return ERROR_OUTOFMEMORY;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return ERROR_TIMEOUT;
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
        case SQLITE_AUTH:
            return ERROR_CANTOPEN;
        case SQLITE_TOOBIG:
            return ERROR_INVALID_PARAMETER;
        case SQLITE_READONLY:
        case SQLITE_FULL:
            return ERROR_CANTWRITE;
        default:
            // Every code not listed above, I/O errors included, is reported as a read failure.
            return ERROR_CANTREAD;
    }
}

}  // namespace platform::registry
