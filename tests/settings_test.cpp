// Stored settings: one set of semantic cases run against the memory and the SQLite store, then
// what only the file can get wrong: durability across a kill, damaged files, failing writes.
#include "support/TempDir.h"
#include "quibbet/SettingsStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using qb::SettingValue;
using qb::SettingsStore;

namespace {

// Fixes the folder prefix so a fixture can hold the folder as a plain member with no constructor
// of its own.
struct TempDir : qbtest::TempDir {
    TempDir() : qbtest::TempDir("quibbet-settings") {}
};

// A file that cannot be opened reads as an empty string, so a comparison against non-empty bytes
// also proves that the file exists.
std::string readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream closes when the function returns, so all bytes are in the file before a store opens
// it. Empty `bytes` still creates the file, with length zero.
void writeBytes(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The checks are EXPECT because ASSERT cannot be used in a function that returns a value. The
// caller owns the store: in `openClean(dir).store->getInt(...)` it lives until the end of that
// statement, and the folder is free again for the next open.
qb::SqliteOpenResult openClean(const fs::path& dir) {
    auto r = qb::openSqliteSettings(dir.string());
    EXPECT_EQ(r.message, "");
    EXPECT_EQ(r.movedAsideTo, "");
    return r;
}

// ---- the same cases against both stores ---------------------------------------------------

enum class Backend { Memory, Sqlite };

class SettingsSemantics : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override { reopen(); }

    // The SQLite store is closed and opened again so every expectation is also checked on what
    // came back from the file; the memory store has nothing to reopen.
    void reopen() {
        // The first call, from SetUp, makes the memory store. Later calls keep it, since a new one
        // would start empty and fail every check made after a reopen.
        if (GetParam() == Backend::Memory) {
            if (!store) store = qb::makeMemorySettings();
            return;
        }
        // The old store must go first. Assigning straight over it would open the second store
        // while the first still holds the folder, and that open is refused.
        store.reset();
        store = openClean(dir.path()).store;
    }

    // Declared before `store` because members are destroyed in reverse order: the store closes its
    // file before the folder object goes away.
    TempDir dir;
    std::unique_ptr<SettingsStore> store;
};

TEST_P(SettingsSemantics, MissingKeysReadAsDefaultsOrTheFallback) {
    EXPECT_EQ(store->getInt("nope"), 0);
    EXPECT_EQ(store->getInt("nope", -5), -5);
    EXPECT_EQ(store->getString("nope"), "");
    EXPECT_EQ(store->getString("nope", "fb"), "fb");
    EXPECT_FALSE(store->hasKey("nope"));
    // Deleting a key that was never set must do nothing, and the empty listing below also shows
    // that none of the reads above created an entry.
    store->deleteKey("nope");
    EXPECT_TRUE(store->all().empty());
}

// Only the field that fits `kind` is used: `i` for SetInt, `s` for SetString, neither for Delete.
// The cases fill the others with 0 or an empty string.
struct Op {
    enum Kind { SetInt, SetString, Delete } kind;
    std::int32_t i = 0;
    std::string s;
};

struct NamespaceCase {
    const char* name;
    std::vector<Op> ops;
    std::optional<SettingValue> expected;  // nullopt: the key must be absent
};

SettingValue intV(std::int32_t v) {
    SettingValue s;
    s.intValue = v;
    return s;
}
SettingValue strV(std::string v) {
    SettingValue s;
    s.isString = true;
    s.stringValue = std::move(v);
    return s;
}

TEST_P(SettingsSemantics, IntAndStringKeysShareOneNamespace) {
    // The length is given because a plain literal would end at the zero byte and keep only "a".
    // All four bytes count: a, zero, b and 0xff, which is not valid UTF-8.
    const std::string binary("a\0b\xff", 4);
    const std::vector<NamespaceCase> cases = {
        {"int replaces string", {{Op::SetString, 0, "hello"}, {Op::SetInt, 7, ""}}, intV(7)},
        {"string replaces int", {{Op::SetInt, 7, ""}, {Op::SetString, 0, "x"}}, strV("x")},
        {"same kind overwrites", {{Op::SetInt, 1, ""}, {Op::SetInt, -2, ""}}, intV(-2)},
        {"zero is stored", {{Op::SetInt, 0, ""}}, intV(0)},
        {"empty string is stored", {{Op::SetString, 0, ""}}, strV("")},
        {"int min", {{Op::SetInt, INT32_MIN, ""}}, intV(INT32_MIN)},
        {"int max", {{Op::SetInt, INT32_MAX, ""}}, intV(INT32_MAX)},
        {"bytes kept as given", {{Op::SetString, 0, binary}}, strV(binary)},
        {"delete int", {{Op::SetInt, 3, ""}, {Op::Delete, 0, ""}}, std::nullopt},
        {"delete string", {{Op::SetString, 0, "s"}, {Op::Delete, 0, ""}}, std::nullopt},
        {"set after delete", {{Op::SetString, 0, "s"}, {Op::Delete, 0, ""}, {Op::SetInt, 9, ""}}, intV(9)},
    };
    // A read of the wrong kind must give the fallback, not a converted value. After "int replaces
    // string", getInt gives 7 and getString gives "<fallback>"; after a delete both give their
    // fallback. The two fallbacks differ from every expected value, so a fallback cannot pass for
    // a stored one.
    auto check = [&](const std::string& key, const NamespaceCase& c) {
        SCOPED_TRACE(c.name);
        const std::int32_t noInt = 123456;
        const std::string noString = "<fallback>";
        EXPECT_EQ(store->hasKey(key), c.expected.has_value());
        const bool isInt = c.expected && !c.expected->isString;
        const bool isString = c.expected && c.expected->isString;
        EXPECT_EQ(store->getInt(key, noInt), isInt ? c.expected->intValue : noInt);
        EXPECT_EQ(store->getString(key, noString), isString ? c.expected->stringValue : noString);
    };
    for (std::size_t n = 0; n < cases.size(); ++n) {
        // Each case has a key of its own, k0 to k10, so no case disturbs another and all the
        // results are still there to be checked again after the reopen.
        const std::string key = "k" + std::to_string(n);
        for (const Op& op : cases[n].ops) {
            if (op.kind == Op::SetInt) store->setInt(key, op.i);
            else if (op.kind == Op::SetString) store->setString(key, op.s);
            else store->deleteKey(key);
        }
        check(key, cases[n]);
    }
    reopen();
    for (std::size_t n = 0; n < cases.size(); ++n) check("k" + std::to_string(n), cases[n]);
}

TEST_P(SettingsSemantics, AllListsEveryKeySortedByItsBytes) {
    // Three bytes with a zero in the middle. A store that cut keys at the zero byte would mix this
    // one up with "a", which is set below to a different value.
    const std::string nulKey("a\0z", 3);
    const std::string accented = "\xc3\xa9";  // above ASCII: sorts after "b" as unsigned bytes
    store->setInt("b", 2);
    store->setString(accented, "e");
    store->setInt("a0", 10);
    store->setString("gone", "x");
    store->setString("", "empty key");
    store->setInt(nulKey, 5);
    store->setString("B", "upper");
    store->setString("a", "first");
    store->setInt("a", 1);  // the later kind is the one listed
    store->deleteKey("gone");

    auto expectListing = [&] {
        const auto all = store->all();
        std::vector<std::string> keys;
        for (const auto& v : all) keys.push_back(v.key);
        // The order is by unsigned byte: the empty key, B (0x42), a (0x61), then the keys that
        // extend "a" by a zero byte and by the digit 0 (0x30), then b (0x62) and 0xc3. Upper case
        // therefore comes before lower case.
        EXPECT_EQ(keys, (std::vector<std::string>{"", "B", "a", nulKey, "a0", "b", accented}));
        // EXPECT does not stop the lambda, so a listing of the wrong length has to leave here
        // before the fixed indexes below read past its end.
        if (all.size() != 7) return;
        EXPECT_TRUE(all[0].isString);
        EXPECT_EQ(all[0].stringValue, "empty key");
        EXPECT_FALSE(all[2].isString);
        EXPECT_EQ(all[2].intValue, 1);
        EXPECT_FALSE(all[3].isString);
        EXPECT_EQ(all[3].intValue, 5);
        EXPECT_TRUE(all[6].isString);
        EXPECT_EQ(all[6].stringValue, "e");
    };
    expectListing();
    reopen();
    expectListing();
}

// The ledger's one atomic step: add with saturation, optionally only when the value covers a
// minimum; absent keys and strings count as 0.
TEST_P(SettingsSemantics, ChangeIntAddsAtomicallyWithinTheIntRange) {
    struct Case {
        const char* name;
        std::optional<SettingValue> before;  // nullopt: absent
        std::int32_t delta;
        // With no minimum the change is made whatever the balance, so an award on -3 gives -2.
        // With one, the value before the change must reach it: 10 covers a minimum of 10 but not
        // 11.
        std::optional<std::int32_t> atLeast;
        qb::IntChange::Status status;
        std::int32_t value;  // the result's value, and what is stored after a change
    };
    using S = qb::IntChange::Status;
    // The sums must stop at the ends of the range rather than wrap: INT32_MAX - 1 plus 5 gives
    // INT32_MAX, and INT32_MIN + 1 minus 5 gives INT32_MIN. An award already at the top still
    // reports Saved, although the number stays the same. A refusal returns the balance as it was.
    const std::vector<Case> cases = {
        {"award with no key", std::nullopt, 1, std::nullopt, S::Saved, 1},
        {"award", intV(1021), 1, std::nullopt, S::Saved, 1022},
        {"award at the top stays at the top", intV(INT32_MAX), 1, std::nullopt, S::Saved, INT32_MAX},
        {"a string counts as 0", strV("x"), 1, std::nullopt, S::Saved, 1},
        {"negative balance", intV(-3), 1, std::nullopt, S::Saved, -2},
        {"spend all of it", intV(10), -10, 10, S::Saved, 0},
        {"spend one more than there is", intV(10), -11, 11, S::Refused, 10},
        {"spend with no key", std::nullopt, -1, 1, S::Refused, 0},
        {"a free spend with no key", std::nullopt, 0, 0, S::Saved, 0},
        {"a negative price adds, saturating", intV(INT32_MAX - 1), 5, -5, S::Saved, INT32_MAX},
        {"bottom of the range", intV(INT32_MIN + 1), -5, std::nullopt, S::Saved, INT32_MIN},
    };
    for (std::size_t n = 0; n < cases.size(); ++n) {
        const Case& c = cases[n];
        SCOPED_TRACE(c.name);
        const std::string key = "c" + std::to_string(n);
        if (c.before) {
            if (c.before->isString) store->setString(key, c.before->stringValue);
            else store->setInt(key, c.before->intValue);
        }
        const qb::IntChange r = store->changeInt(key, c.delta, c.atLeast);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.value, c.value);
        if (r.changed()) {
            // The fallback -999 is no case's result, so a change that was reported but never
            // stored shows up here.
            EXPECT_EQ(store->getInt(key, -999), c.value);
        } else {
            // A refusal must not create the key: "spend with no key" reports 0, yet the key has to
            // stay absent.
            EXPECT_EQ(store->hasKey(key), c.before.has_value());
        }
    }
    reopen();
    for (std::size_t n = 0; n < cases.size(); ++n) {
        // Refused cases stored nothing new, so only the saved ones have a result to find again
        // after the reopen.
        if (cases[n].status != S::Saved) continue;
        EXPECT_EQ(store->getInt("c" + std::to_string(n), -999), cases[n].value);
    }
}

// The lambda names the two instances, so a failure reads as Memory or Sqlite instead of an index.
// GoogleTest accepts only letters, digits and underscores in these names.
INSTANTIATE_TEST_SUITE_P(Stores, SettingsSemantics, ::testing::Values(Backend::Memory, Backend::Sqlite),
                         [](const auto& info) { return info.param == Backend::Memory ? "Memory" : "Sqlite"; });

// ---- SQLite file ----------------------------------------------------------------------------

class SqliteSettingsTest : public ::testing::Test {
protected:
    fs::path file() const { return dir.path() / "settings.db"; }
    TempDir dir;
};

TEST_F(SqliteSettingsTest, CreatesMissingFoldersAndOpensCleanly) {
    const fs::path nested = dir.path() / "a" / "b" / "c";
    {
        // The inner block closes the store, which frees the folder for the second open and makes
        // that open read the value from disk.
        auto r = openClean(nested);
        r.store->setInt("counter", 3);
    }
    EXPECT_TRUE(fs::is_regular_file(nested / "settings.db"));
    EXPECT_EQ(openClean(nested).store->getInt("counter"), 3);
}

TEST_F(SqliteSettingsTest, ZeroLengthFileIsTakenAsEmptyNotDamaged) {
    writeBytes(file(), "");
    // The checks in openClean carry the point of this test: they fail if the empty file is
    // reported as damaged or moved aside.
    auto r = openClean(dir.path());
    r.store->setString("name", "kept");
    EXPECT_EQ(r.store->getString("name"), "kept");
}

TEST_F(SqliteSettingsTest, WriteSurvivesTheProcessBeingKilledRightAfter) {
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        try {
            auto r = qb::openSqliteSettings(dir.path().string());
            r.store->setString("name", "before");
            for (int i = 1; i <= 50; ++i) r.store->setInt("counter", i);
            r.store->setString("name", "kept");
            r.store->deleteKey("temp");
        } catch (...) {
            // An exception must not leave the child's branch, or the forked copy would carry on
            // inside the test runner as a second process. `_exit` also skips the exit handlers and
            // buffered output copied from the parent.
            _exit(3);
        }
        raise(SIGKILL);
        _exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Accepts only death by SIGKILL. The child's exit codes 3 (an exception) and 4 (still running
    // after the signal) fail here, with the raw status in the message.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;

    auto r = openClean(dir.path());
    EXPECT_EQ(r.store->getInt("counter"), 50);
    EXPECT_EQ(r.store->getString("name"), "kept");
}

// Builds a database that SQLite itself finds sound but that is not ours.
void makeForeignDatabase(const fs::path& p, const char* sql) {
    // The ASSERTs leave only this helper, not the test that called it, so callers have to look at
    // HasFatalFailure afterwards.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(p.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// A real settings file (closed, so its WAL is checkpointed) with the settings table's page
// overwritten.
void makeCorruptPage(const fs::path& dataDir) {
    {
        auto r = qb::openSqliteSettings(dataDir.string());
        for (int i = 0; i < 20; ++i) r.store->setInt("key" + std::to_string(i), i);
    }
    const fs::path p = dataDir / "settings.db";
    std::string bytes = readBytes(p);
    // The code below reads the header and overwrites the start of the second page, so the file
    // must hold at least two pages of 4096 bytes.
    ASSERT_GE(bytes.size(), 8192u);
    // SQLite keeps the page size as two big-endian bytes at offset 16: 0x10 0x00 gives 16 * 256 +
    // 0 = 4096. The casts stop a byte of 0x80 or more from turning negative where char is signed.
    const std::size_t pageSize = (static_cast<unsigned char>(bytes[16]) << 8) | static_cast<unsigned char>(bytes[17]);
    // The damage starts right after page one, so the file header stays whole and the file still
    // looks like a database. That leads to "malformed" rather than "not a database".
    for (std::size_t i = pageSize; i < pageSize + 64; ++i) bytes[i] = '\xee';
    writeBytes(p, bytes);
}

TEST_F(SqliteSettingsTest, DamagedFileIsMovedAsideIntactAndAFreshStoreOpens) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& dataDir)> damage;
        const char* reason;  // expected inside the message
    };
    const std::vector<Case> cases = {
        {"text file",
         [](const fs::path& d) {
             std::string text;
             for (int i = 0; i < 300; ++i) text += "this is not a database\n";
             writeBytes(d / "settings.db", text);
             // A stray WAL beside the damaged file has to move with it, which the `hadWal` check
             // below compares byte for byte.
             writeBytes(d / "settings.db-wal", "left-over wal bytes");
         },
         "not a database"},
        {"corrupt page", makeCorruptPage, "malformed"},
        {"cut short",
         [](const fs::path& d) {
             {
                 auto r = qb::openSqliteSettings(d.string());
                 for (int i = 0; i < 300; ++i) r.store->setString("key" + std::to_string(i), std::string(40, 'v'));
             }
             // The 300 values alone take 300 * 40 = 12000 bytes, so cutting at 4096 is sure to
             // lose stored data while the header stays whole.
             fs::resize_file(d / "settings.db", 4096);
         },
         "malformed"},
        {"cut inside the header",
         [](const fs::path& d) {
             {
                 auto r = qb::openSqliteSettings(d.string());
                 r.store->setInt("counter", 9);
             }
             // The header of an SQLite file is 100 bytes long, so 60 bytes end inside it.
             fs::resize_file(d / "settings.db", 60);
         },
         "malformed"},
        {"cut just past the first page",
         [](const fs::path& d) {
             {
                 auto r = qb::openSqliteSettings(d.string());
                 for (int i = 0; i < 300; ++i) r.store->setString("key" + std::to_string(i), std::string(40, 'v'));
             }
             const std::string bytes = readBytes(d / "settings.db");
             const std::size_t pageSize = (static_cast<unsigned char>(bytes[16]) << 8) | static_cast<unsigned char>(bytes[17]);
             // Leaves one whole page and a stub of the next: 4096 + 10 = 4106 bytes for a page
             // size of 4096, a length that is no whole number of pages.
             fs::resize_file(d / "settings.db", pageSize + 10);
         },
         "malformed"},
        {"foreign settings table",
         [](const fs::path& d) {
             // The table has the right name but the wrong columns. The case after it has no such
             // table at all, and each must be given its own reason.
             makeForeignDatabase(d / "settings.db", "CREATE TABLE settings(a, b); INSERT INTO settings VALUES(1, 2);");
         },
         "unexpected schema"},
        {"other tables only",
         [](const fs::path& d) { makeForeignDatabase(d / "settings.db", "CREATE TABLE scores(x INTEGER);"); },
         "no settings table"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path d = dir.path() / c.name;
        fs::create_directories(d);
        c.damage(d);
        // A failed ASSERT inside `damage` returns only from the helper. Without this stop the test
        // would go on with a file that was never prepared.
        if (HasFatalFailure()) return;
        const fs::path f = d / "settings.db";
        // Read before the open, because opening moves the file away and puts a fresh one under the
        // same name.
        const std::string before = readBytes(f);
        const bool hadWal = fs::exists(d / "settings.db-wal");
        const std::string walBefore = hadWal ? readBytes(d / "settings.db-wal") : "";

        auto r = qb::openSqliteSettings(d.string());
        ASSERT_TRUE(r.store);
        // The path becomes part of a pattern, so its special characters are escaped first: `$&`
        // stands for the matched character, and settings.db turns into settings\.db. What may
        // follow is ".damaged-", eight digits, a dash, six digits and an optional numbered suffix.
        const std::regex asideName(std::regex_replace(f.string(), std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
                                   R"(\.damaged-\d{8}-\d{6}(-\d+)?)");
        EXPECT_TRUE(std::regex_match(r.movedAsideTo, asideName)) << r.movedAsideTo;
        EXPECT_EQ(readBytes(r.movedAsideTo), before);
        if (hadWal) {
            // SQLite finds a WAL by adding "-wal" to the database's name, so the moved WAL must
            // carry the moved file's new name to stay paired with it.
            EXPECT_EQ(readBytes(r.movedAsideTo + "-wal"), walBefore);
        }
        EXPECT_NE(r.message.find("settings: " + f.string() + " is damaged ("), std::string::npos) << r.message;
        EXPECT_NE(r.message.find(c.reason), std::string::npos) << r.message;
        EXPECT_NE(r.message.find("moved aside to " + r.movedAsideTo), std::string::npos) << r.message;
        EXPECT_EQ(r.message.find('\n'), std::string::npos) << r.message;

        EXPECT_TRUE(r.store->all().empty());
        r.store->setInt("counter", 11);
        r.store.reset();
        // A second open without any message shows that the fresh file is sound, and that the copy
        // moved aside does not set off another recovery.
        EXPECT_EQ(openClean(d).store->getInt("counter"), 11);
    }
}

// Files that are not damaged but cannot be used: each is one clear line naming the file and
// why, and nothing in the folder is moved, changed or deleted.
TEST_F(SqliteSettingsTest, UnusableSettingsAreRefusedAndLeftAlone) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& dataDir)> make;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"a folder in its place", [](const fs::path& d) { fs::create_directories(d / "settings.db" / "inner"); },
         "is a folder"},
        {"a symbolic link",
         [](const fs::path& d) {
             // The link's target is an ordinary file in the same folder, so the listing compares
             // its bytes too and would show a write made through the link.
             writeBytes(d / "elsewhere.db", "target bytes");
             fs::create_symlink(d / "elsewhere.db", d / "settings.db");
         },
         "symbolic link"},
        {"a dangling symbolic link", [](const fs::path& d) { fs::create_symlink(d / "nowhere.db", d / "settings.db"); },
         "symbolic link"},
        {"a newer game's file",
         [](const fs::path& d) {
             // The columns differ from this game's as well, but user_version 2 must decide: the
             // file is refused and stays where it is, not moved aside as damaged.
             makeForeignDatabase(d / "settings.db",
                                 "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, kind INTEGER, ival INTEGER, "
                                 "sval TEXT, since INTEGER) WITHOUT ROWID; INSERT INTO settings VALUES('counter', 0, "
                                 "1022, NULL, 5); PRAGMA user_version=2;");
         },
         "newer version of the game (schema 2)"},
    };
    // symlink_status does not follow links, so links and folders are listed by path with empty
    // contents, and a dangling link is never read. The sort is needed because directory iteration
    // has no fixed order.
    auto listing = [](const fs::path& d) {
        std::vector<std::pair<std::string, std::string>> out;
        for (auto& f : fs::recursive_directory_iterator(d)) {
            const bool plain = fs::is_regular_file(fs::symlink_status(f.path()));
            out.emplace_back(f.path().string(), plain ? readBytes(f.path()) : "");
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path d = dir.path() / c.name;
        fs::create_directories(d);
        c.make(d);
        if (HasFatalFailure()) return;
        auto before = listing(d);
        try {
            qb::openSqliteSettings(d.string());
            ADD_FAILURE() << "opened";
        } catch (const qb::StorageError& e) {
            const std::string m = e.what();
            EXPECT_NE(m.find("settings: cannot open " + (d / "settings.db").string()), std::string::npos) << m;
            EXPECT_NE(m.find(c.reason), std::string::npos) << m;
            EXPECT_EQ(m.find('\n'), std::string::npos) << m;
        }
        // The lock file is the one thing a refused start may leave behind.
        std::error_code ec;
        fs::remove(d / "quibbet.lock", ec);
        EXPECT_EQ(listing(d), before);
    }
}

// One folder, one game: a second store on it is refused while the first lives (also within
// one process), and the first keeps every coin.
TEST_F(SqliteSettingsTest, ASecondStoreOnTheFolderIsRefused) {
    auto first = openClean(dir.path());
    first.store->setInt("counter", 41);
    try {
        qb::openSqliteSettings(dir.path().string());
        ADD_FAILURE() << "a second store opened";
    } catch (const qb::StorageError& e) {
        const std::string m = e.what();
        EXPECT_NE(m.find("already running with the data folder " + dir.path().string()), std::string::npos) << m;
        // Both stores live in this process, so the holder named in the message must be the test's
        // own process id.
        EXPECT_NE(m.find("(process " + std::to_string(getpid()) + ")"), std::string::npos) << m;
    }
    EXPECT_EQ(first.store->changeInt("counter", 1).value, 42);
    first.store.reset();
    EXPECT_EQ(openClean(dir.path()).store->getInt("counter"), 42);
}

// Another program holding the file in exclusive locking mode keeps even reads out: the start
// is refused with a line that says so. While it only holds the write lock, the game starts, its
// awards wait in memory without holding up a frame for long, and are saved once it lets go.
TEST_F(SqliteSettingsTest, ALockedFileIsRefusedAtStartOrWaitedForInPlay) {
    openClean(dir.path()).store->setInt("counter", 7);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file().c_str(), &other), SQLITE_OK);
    // In exclusive locking mode the connection keeps its locks after COMMIT, until it is closed.
    // The UPDATE sets the value to itself, so the lock is taken by a real write while the balance
    // stays 7.
    ASSERT_EQ(sqlite3_exec(other, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; UPDATE settings SET ival = ival "
                                  "WHERE key = 'counter'; COMMIT;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(other);
    try {
        qb::openSqliteSettings(dir.path().string());
        ADD_FAILURE() << "opened a file held exclusively";
    } catch (const qb::StorageError& e) {
        EXPECT_NE(std::string(e.what()).find("another program holds it locked"), std::string::npos) << e.what();
    }
    sqlite3_close(other);

    auto r = openClean(dir.path());
    ASSERT_EQ(sqlite3_open(file().c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock and leaves readers alone, so the store can still read
    // its balance but cannot save.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(r.store->changeInt("counter", 1).status, qb::IntChange::Status::Queued);
    const auto waited = std::chrono::steady_clock::now() - t0;
    // The bound covers all five calls together, an average of 80 ms each, so a long wait for the
    // lock on every call would fail.
    EXPECT_LT(waited, std::chrono::milliseconds(400)) << "the frame waits on a busy file";
    // The awards that wait already count in what the game reads: 7 + 5 = 12.
    EXPECT_EQ(r.store->getInt("counter"), 12);
    EXPECT_TRUE(r.store->health().busy);
    // Five awards to the same key count as one unsaved change, not five.
    EXPECT_EQ(r.store->health().unsavedChanges, 1u);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // With the lock gone, this one call saves the waiting awards along with its own, 12 + 1 = 13,
    // which the reopened file confirms below.
    EXPECT_EQ(r.store->changeInt("counter", 1).status, qb::IntChange::Status::Saved);
    EXPECT_TRUE(r.store->health().ok());
    r.store.reset();
    EXPECT_EQ(openClean(dir.path()).store->getInt("counter"), 13);
}

TEST_F(SqliteSettingsTest, RepeatedDamageKeepsEveryCopy) {
    std::vector<std::string> asides;
    for (int i = 0; i < 3; ++i) {
        // Each round has its own number at the front, so the copies can be told apart. The rounds
        // can fall within the same second, when the time in the name alone would not keep the
        // names different.
        writeBytes(file(), "garbage number " + std::to_string(i) + std::string(600, '#'));
        auto r = qb::openSqliteSettings(dir.path().string());
        asides.push_back(r.movedAsideTo);
    }
    for (int i = 0; i < 3; ++i) {
        // "garbage number " and one digit make 16 characters, so the comparison covers exactly the
        // part that differs between copies.
        EXPECT_EQ(readBytes(asides[i]).substr(0, 16), "garbage number " + std::to_string(i)) << asides[i];
        for (int j = 0; j < i; ++j) EXPECT_NE(asides[i], asides[j]);
    }
}

TEST_F(SqliteSettingsTest, UnusableFolderIsAClearError) {
    writeBytes(dir.path() / "plain-file", "x");
    // Two ways a folder cannot be made: the path itself is a plain file, or one of its parents is.
    for (const fs::path& bad : {dir.path() / "plain-file", dir.path() / "plain-file" / "sub"}) {
        try {
            qb::openSqliteSettings(bad.string());
            ADD_FAILURE() << "no error for " << bad;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("settings: "), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(bad.string()), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(readBytes(dir.path() / "plain-file"), "x");
}

// A write that the file system refuses (here: the file-size limit, as a full disk would) must not
// crash or corrupt the file; the change stays visible this run and reaches the file once writing
// works again. Runs in a child so the limit and the stderr redirect stay there.
TEST_F(SqliteSettingsTest, RefusedWriteIsReportedKeptAndSavedLater) {
    const fs::path log = dir.path() / "stderr.txt";
    const fs::path data = dir.path() / "data";
    // 256 KiB is four times the 64 KiB limit set below, so this value cannot fit in the file while
    // the limit holds.
    const std::string big(256 * 1024, 'z');
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // The store's messages go to a file, which the parent reads once the child has ended.
        dup2(fd, 2);
        // Each failed check sets a bit of its own, so one exit status can report several: 5 means
        // that "big" (1) and "before" (4) both read wrong. 16 stands for an exception.
        int code = 0;
        try {
            auto r = qb::openSqliteSettings(data.string());
            r.store->setInt("before", 7);
            // By default SIGXFSZ ends the process at the first write past the limit. Ignored, it
            // lets the write fail with an error that the store can handle.
            signal(SIGXFSZ, SIG_IGN);
            rlimit limit{};
            getrlimit(RLIMIT_FSIZE, &limit);
            const rlimit saved = limit;
            // Only the soft limit is lowered. The hard limit stays, so the process may raise the
            // soft one back later without special rights.
            limit.rlim_cur = 64 * 1024;
            setrlimit(RLIMIT_FSIZE, &limit);
            r.store->setString("big", big);      // refused
            r.store->setInt("counter", 1);       // queued behind it, may itself be written
            if (r.store->getString("big") != big) code |= 1;
            if (r.store->getInt("counter") != 1) code |= 2;
            if (r.store->getInt("before") != 7) code |= 4;
            // Counts "before", "big" and "counter": changes that have not reached the file must be
            // listed too.
            if (r.store->all().size() != 3) code |= 8;
            setrlimit(RLIMIT_FSIZE, &saved);
            r.store->setInt("after", 2);         // writes everything kept
        } catch (...) {
            code |= 16;
        }
        // `_exit` skips the destructors of the copied fixture and the rest of the test run. The
        // store was already closed at the end of the try block.
        _exit(code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "child status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "bit mask of failed in-run checks";

    const std::string err = readBytes(log);
    EXPECT_NE(err.find("settings: cannot save \"big\" to " + (data / "settings.db").string()), std::string::npos)
        << err;
    EXPECT_NE(err.find("settings: saving to"), std::string::npos) << err;

    auto r = openClean(data);
    EXPECT_EQ(r.store->getInt("before"), 7);
    EXPECT_EQ(r.store->getString("big"), big);
    EXPECT_EQ(r.store->getInt("counter"), 1);
    EXPECT_EQ(r.store->getInt("after"), 2);
}

// ---- data folder ----------------------------------------------------------------------------

class ScopedEnv {
public:
    explicit ScopedEnv(const char* name) : name_(name) {
        // The value is copied because setenv may invalidate the pointer that getenv returned. An
        // empty `old_` means the variable was not set, which differs from set to an empty string.
        if (const char* v = std::getenv(name)) old_ = v;
    }
    ~ScopedEnv() { set(old_ ? old_->c_str() : nullptr); }
    // A null pointer removes the variable, while an empty string sets it to empty. The cases below
    // need both.
    void set(const char* value) const {
        if (value) setenv(name_, value, 1);
        else unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(DefaultDataDir, FollowsXdgThenHomeThenTheWorkingFolder) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* expected;
    };
    // XDG_DATA_HOME counts only when it is an absolute path: unset, empty and relative values all
    // fall through to HOME. A trailing slash must not be doubled, so "/x/data/" gives
    // "/x/data/quibbet".
    const Case cases[] = {
        {"/x/data", "/home/p", "/x/data/quibbet"},
        {"/x/data/", "/home/p", "/x/data/quibbet"},
        {"", "/home/p", "/home/p/.local/share/quibbet"},
        {"relative/data", "/home/p", "/home/p/.local/share/quibbet"},
        {nullptr, "/home/p", "/home/p/.local/share/quibbet"},
        {nullptr, "", "./quibbet-data"},
        {nullptr, nullptr, "./quibbet-data"},
    };
    // Both variables get their old values back when the test ends, so later tests in this process
    // see the environment they started with.
    ScopedEnv xdg("XDG_DATA_HOME"), home("HOME");
    for (const auto& c : cases) {
        xdg.set(c.xdg);
        home.set(c.home);
        EXPECT_EQ(qb::defaultDataDir(), c.expected)
            << "XDG_DATA_HOME=" << (c.xdg ? c.xdg : "(unset)") << " HOME=" << (c.home ? c.home : "(unset)");
    }
}

}  // namespace
