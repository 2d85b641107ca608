#include "platform/storage/SqliteFile.h"

#include <sys/stat.h>

#include <utility>

namespace qb::sqlitefile {

void bindText(sqlite3_stmt* st, int index, const std::string& text) {
    // Every statement rebinds all of its parameters before each step, so a static binding never
    // outlives the string it points at in any way SQLite would notice.
    sqlite3_bind_text(st, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

std::string columnText(sqlite3_stmt* st, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
    if (!text) return {};
    return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(st, column)));
}

bool isDamageCode(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

bool isBusyCode(int rc) {
    const int primary = rc & 0xff;
    // PROTOCOL: the WAL's read retry gave up on a lock that would not come free (another program's,
    // or one the file system failed to release), the same wait as a busy file.
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED || primary == SQLITE_PROTOCOL;
}

std::string oneLine(std::string text, std::size_t maxLength) {
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    if (text.size() > maxLength) text = text.substr(0, maxLength) + "...";
    return text;
}

StorageError cannotOpen(const fs::path& file, const std::string& why) {
    return StorageError("settings: cannot open " + file.string() + " (" + oneLine(why) + ")");
}

// SQLite's own wording for a lock does not say whose it is.
std::string openFailure(sqlite3* db, int rc) {
    if (isBusyCode(rc)) return "another program holds it locked; close that program and start again";
    return db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
}

std::optional<FileId> fileIdAt(const fs::path& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return std::nullopt;
    return FileId{static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
}

int queryRows(sqlite3* db, const char* sql, Rows& rows) {
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    StmtPtr st(raw);
    if (rc != SQLITE_OK) return rc;
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int c = 0; c < sqlite3_column_count(st.get()); ++c) row.push_back(columnText(st.get(), c));
        rows.push_back(std::move(row));
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

}  // namespace qb::sqlitefile
