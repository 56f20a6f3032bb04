// SPDX-License-Identifier: GPL-2.0-or-later
//
// libveludb on SQLite files.
#include "platform/veludb.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "log_catcher.h"

extern int sqlite_busy_milliseconds; // of the SQLite engine

namespace {

const std::string kFolder = "/tmp/veludb_test";
const std::string kFile = kFolder + "/a/b/test.db";
const std::string kUri = "sqlite:" + kFile;

class VeluDb : public testing::Test {
protected:
    void SetUp() override {
        std::filesystem::remove_all(kFolder);
        db = VELUDBOpen(kUri.c_str());
        ASSERT_NE(db, nullptr);
    }
    void TearDown() override {
        VELUDBClose(db);
        std::filesystem::remove_all(kFolder);
    }

    int Exec(const std::string &sql) { return VELUDBExecute(db, sql.c_str(), nullptr); }

    // The first field of each row, joined by '|'; NULL is "-".
    std::string Query(const std::string &sql) {
        VELUDBResult *rows = nullptr;
        if (VELUDBExecute(db, sql.c_str(), &rows) < 0)
            return std::string("error: ") + VELUDBErrorGet(db);
        std::string all;
        for (int row = -1; VELUDBFetchRow(rows, &row) == 0;) {
            const char *field = VELUDBFetchField(rows, row, "x");
            all += (row > 0 ? "|" : "") + std::string(field != nullptr ? field : "-");
        }
        VELUDBFreeResult(rows);
        return all;
    }

    // The engine's plan of a statement, one step a line.
    std::string Plan(const std::string &sql) {
        VELUDBResult *rows = nullptr;
        std::string all;
        if (VELUDBExecute(db, ("explain query plan " + sql).c_str(), &rows) < 0)
            return VELUDBErrorGet(db);
        for (int row = -1; VELUDBFetchRow(rows, &row) == 0;)
            all += std::string(VELUDBFetchField(rows, row, "detail")) + "\n";
        VELUDBFreeResult(rows);
        return all;
    }

    VELUDB *db = nullptr;
};

mode_t ModeOf(const std::string &path) {
    struct stat status = {};
    return stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

TEST(VeluDbOpen, MakesFoldersAndFilesThatOnlyTheOwnerMayChangeWhateverTheUmask) {
    std::filesystem::remove_all(kFolder);
    const mode_t old = umask(0);
    VELUDB *db = VELUDBOpen(kUri.c_str());
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(VELUDBExecute(db, "create table t (x text)", nullptr), 0);
    EXPECT_EQ(ModeOf(kFolder), 0755u);
    EXPECT_EQ(ModeOf(kFolder + "/a/b"), 0755u);
    EXPECT_EQ(ModeOf(kFile), 0644u);
    EXPECT_EQ(ModeOf(kFile + "-wal"), 0644u);
    EXPECT_EQ(ModeOf(kFile + "-shm"), 0644u);
    VELUDBClose(db);
    umask(old);
    std::filesystem::remove_all(kFolder);
}

TEST(VeluDbOpen, FailsWithOneLineForEachBadUri) {
    for (const char *uri :
         {"", "mysql:/x", "sqlite", "/tmp/x.db", "sqlite:", "sqlite:relative.db", "sqlite:/tmp/"}) {
        LogCatcher log;
        EXPECT_EQ(VELUDBOpen(uri), nullptr) << uri;
        EXPECT_EQ(log.Lines().size(), 1u) << uri;
    }
    LogCatcher log;
    EXPECT_EQ(VELUDBOpen(nullptr), nullptr);
    EXPECT_EQ(log.Lines("Bad parameter.").size(), 1u);
}

TEST(VeluDbOpen, DoesNotLogThePasswordOfAMistypedUri) {
    LogCatcher log;
    EXPECT_EQ(VELUDBOpen("postgers://user:secret@host/db"), nullptr);
    EXPECT_EQ(log.Lines("postgers").size(), 1u);
    EXPECT_EQ(log.Lines("secret").size(), 0u);
}

TEST(VeluDbOpen, FailsOnAFileThatIsNoDatabaseAndLeavesItAlone) {
    std::filesystem::create_directories(kFolder);
    const std::string file = kFolder + "/damaged.db";
    const std::string content(8192, 'x');
    std::ofstream(file) << content;
    LogCatcher log;
    EXPECT_EQ(VELUDBOpen(("sqlite:" + file).c_str()), nullptr);
    EXPECT_EQ(log.Lines("file is not a database").size(), 1u);
    EXPECT_EQ(std::filesystem::file_size(file), content.size());
    std::filesystem::remove_all(kFolder);
}

TEST(VeluDbOpen, FailsWhereNoFolderCanBeMade) {
    LogCatcher log;
    EXPECT_EQ(VELUDBOpen("sqlite:/proc/nowhere/x.db"), nullptr);
    EXPECT_EQ(VELUDBOpen("sqlite:/dev/null/x.db"), nullptr);
    EXPECT_EQ(log.Lines("Failed to open the database.").size(), 2u);
}

TEST_F(VeluDb, NullArgumentsFail) {
    EXPECT_EQ(VELUDBExecute(nullptr, "select 1", nullptr), -1);
    EXPECT_EQ(VELUDBExecute(db, nullptr, nullptr), -1);
    EXPECT_EQ(VELUDBPrepare(nullptr, "select 1"), -1);
    EXPECT_EQ(VELUDBRun(db, 0, nullptr, 0, nullptr), -1);
    EXPECT_EQ(VELUDBBegin(nullptr), -1);
    EXPECT_NE(VELUDBErrorGet(nullptr), nullptr);
    VELUDBClose(nullptr);
    VELUDBFreeResult(nullptr);
    EXPECT_EQ(VELUDBRowCount(nullptr), 0);
    EXPECT_EQ(VELUDBColumnCount(nullptr), 0);
    int row = -1;
    EXPECT_EQ(VELUDBFetchRow(nullptr, &row), -1);
    EXPECT_EQ(VELUDBFetchField(nullptr, 0, "x"), nullptr);
}

TEST_F(VeluDb, CountsTheRowsThatAStatementChanged) {
    EXPECT_EQ(Exec("create table t (x integer)"), 0);
    EXPECT_EQ(Exec("insert into t values (1), (2), (3)"), 3);
    EXPECT_EQ(Exec("create table u (x integer)"), 0) << "not the count of the statement before";
    EXPECT_EQ(Exec("update t set x = 7 where x > 1;"), 2);
    EXPECT_EQ(Exec("update t set x = 8 where x = 100"), 0);
    EXPECT_EQ(Exec("select * from t"), 0);
    EXPECT_EQ(Exec("delete from t"), 3);
}

TEST_F(VeluDb, RefusesASecondStatementAndNone) {
    EXPECT_EQ(Exec("create table t (x integer); drop table t"), -1);
    EXPECT_EQ(Exec(""), -1);
    EXPECT_STREQ(VELUDBErrorGet(db), "no statement");
    EXPECT_EQ(BlVELUDBStoreFailed(db), 0);
}

TEST_F(VeluDb, GivesTheErrorOfTheEngine) {
    EXPECT_EQ(Exec("select nonsense from nowhere"), -1);
    EXPECT_NE(strstr(VELUDBErrorGet(db), "nowhere"), nullptr);
    EXPECT_EQ(BlVELUDBStoreFailed(db), 0);
}

TEST_F(VeluDb, FieldsComeAsText) {
    EXPECT_EQ(Query("select 9223372036854775807 as x"), "9223372036854775807");
    EXPECT_EQ(Query("select 0.1 as x"), "0.1");
    EXPECT_EQ(strtod(Query("select 12.300000190734863 as x").c_str(), nullptr), double{12.3f});
    EXPECT_EQ(Query("select null as x"), "-");
    EXPECT_EQ(Query("select '' as x"), "");
    EXPECT_EQ(Query("select 1 as y"), "-") << "another column";
}

TEST_F(VeluDb, BooleansComeAsTAndF) {
    ASSERT_EQ(Exec("create table t (x boolean)"), 0);
    ASSERT_EQ(Exec("insert into t values ('true'), ('t'), (1), (true), ('false'), ('f'), (0), (null)"), 8);
    EXPECT_EQ(Query("select x from t"), "t|t|t|t|f|f|f|-");
}

TEST_F(VeluDb, StepsThroughTheRowsOnce) {
    VELUDBResult *rows = nullptr;
    ASSERT_EQ(VELUDBExecute(db, "select 1 as a, 2 as b union select 3, 4 order by 1", &rows), 0);
    EXPECT_EQ(VELUDBRowCount(rows), 2);
    EXPECT_EQ(VELUDBColumnCount(rows), 2);
    int row = -1;
    EXPECT_EQ(VELUDBFetchRow(rows, &row), 0);
    EXPECT_EQ(VELUDBFetchRow(rows, &row), 0);
    EXPECT_STREQ(VELUDBFetchField(rows, row, "b"), "4");
    EXPECT_EQ(VELUDBFetchRow(rows, &row), -1);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(VELUDBFetchField(rows, 2, "b"), nullptr);
    EXPECT_EQ(VELUDBFetchField(rows, -1, "b"), nullptr);
    int wild = -5;
    EXPECT_EQ(VELUDBFetchRow(rows, &wild), -1);
    VELUDBFreeResult(rows);
}

TEST_F(VeluDb, PreparedStatementsKeepEveryByte) {
    ASSERT_EQ(Exec("create table t (x text, n bigint, r real)"), 0);
    const int insert = VELUDBPrepare(db, "insert into t values ($1, $2, $3)");
    ASSERT_GE(insert, 0);
    std::string bytes;
    for (int byte = 1; byte < 256; ++byte)
        bytes.push_back(static_cast<char>(byte));
    const VELUDBValue values[] = {VELUDBValue::Text(bytes.data(), bytes.size()),
                                  VELUDBValue::Integer(INT64_MIN), VELUDBValue::Real(0.5)};
    EXPECT_EQ(VELUDBRun(db, insert, values, 3, nullptr), 1);
    EXPECT_EQ(Query("select x from t"), bytes);
    EXPECT_EQ(Query("select n as x from t"), "-9223372036854775808");
    EXPECT_EQ(Query("select r as x from t"), "0.5");
    const VELUDBValue empty[] = {VELUDBValue::Text(nullptr, 0), VELUDBValue(), VELUDBValue()};
    EXPECT_EQ(VELUDBRun(db, insert, empty, 3, nullptr), 1);
    EXPECT_EQ(Query("select x from t where n is null"), "") << "empty text is not NULL";
    EXPECT_EQ(VELUDBRun(db, insert, values, 2, nullptr), -1) << "a value is missing";
    EXPECT_EQ(VELUDBRun(db, insert + 1, values, 3, nullptr), -1) << "no such statement";
    EXPECT_EQ(VELUDBPrepare(db, "insert into nowhere values ($1)"), -1);
}

TEST_F(VeluDb, ParametersMayBeUsedMoreThanOnce) {
    const int query = VELUDBPrepare(db, "select $1 || $2 || $1 as x");
    const VELUDBValue values[] = {VELUDBValue::Text("a", 1), VELUDBValue::Text("b", 1)};
    VELUDBResult *rows = nullptr;
    ASSERT_EQ(VELUDBRun(db, query, values, 2, &rows), 0) << VELUDBErrorGet(db);
    EXPECT_STREQ(VELUDBFetchField(rows, 0, "x"), "aba");
    VELUDBFreeResult(rows);
}

TEST_F(VeluDb, AFailedStatementLeavesTheTransaction) {
    ASSERT_EQ(Exec("create table t (x text primary key)"), 0);
    EXPECT_EQ(VELUDBInTransaction(db), 0);
    ASSERT_EQ(VELUDBBegin(db), 0);
    EXPECT_EQ(Exec("insert into t values ('a')"), 1);
    EXPECT_EQ(Exec("insert into t values ('a')"), -1);
    EXPECT_EQ(BlVELUDBStoreFailed(db), 0);
    EXPECT_NE(VELUDBInTransaction(db), 0);
    EXPECT_EQ(VELUDBCommit(db), 0);
    EXPECT_EQ(Query("select x from t"), "a");
    ASSERT_EQ(VELUDBBegin(db), 0);
    EXPECT_EQ(Exec("insert into t values ('b')"), 1);
    VELUDBRollback(db);
    EXPECT_EQ(Query("select x from t"), "a");
    EXPECT_EQ(VELUDBCommit(db), -1) << "there is nothing to commit";
}

TEST_F(VeluDb, ALockedDatabaseFailsAfterTheBusyTimeoutAsTheStoresFault) {
    VELUDB *other = VELUDBOpen(kUri.c_str());
    ASSERT_EQ(VELUDBBegin(other), 0);
    const int timeout = sqlite_busy_milliseconds;
    sqlite_busy_milliseconds = 50;
    VELUDB *impatient = VELUDBOpen(kUri.c_str());
    sqlite_busy_milliseconds = timeout;
    ASSERT_NE(impatient, nullptr);
    EXPECT_EQ(VELUDBBegin(impatient), -1);
    EXPECT_EQ(BlVELUDBStoreFailed(impatient), 1);
    VELUDBRollback(other);
    EXPECT_EQ(VELUDBBegin(impatient), 0);
    VELUDBClose(impatient);
    VELUDBClose(other);
}

TEST_F(VeluDb, SyncSucceedsBesideAReader) {
    ASSERT_EQ(Exec("create table t (x text)"), 0);
    VELUDB *reader = VELUDBOpen(kUri.c_str());
    ASSERT_EQ(VELUDBExecute(reader, "begin", nullptr), 0);
    ASSERT_EQ(VELUDBExecute(reader, "select * from t", nullptr), 0);
    ASSERT_EQ(Exec("insert into t values ('a')"), 1);
    EXPECT_EQ(VELUDBSync(db), 0);
    VELUDBClose(reader);
    EXPECT_EQ(VELUDBSync(db), 0);
}

TEST_F(VeluDb, LikeMindsCaseAndTakesTheBackslashAsEscape) {
    ASSERT_EQ(Exec("create table t (x text)"), 0);
    ASSERT_EQ(
        Exec("insert into t values ('/a_b/1'), ('/axb/1'), ('/A_B/1'), ('/a%b/1'), ('/a\\b/1'), ('/a''b/1')"),
        6);
    EXPECT_EQ(Query("select x from t where x like '/a\\_b/%'"), "/a_b/1");
    EXPECT_EQ(Query("select x from t where x like '/a\\%b/%'"), "/a%b/1");
    EXPECT_EQ(Query("select x from t where x like '/a\\\\b/%'"), "/a\\b/1");
    EXPECT_EQ(Query("select x from t where x like '/a''b/%'"), "/a'b/1");
    EXPECT_EQ(Query("select x from t where x like '/A_B/%'"), "/A_B/1");
    EXPECT_EQ(Query("select x from t where x LIKE '/a_b/_' order by x"),
              "/a%b/1|/a'b/1|/a\\b/1|/a_b/1|/axb/1");
    EXPECT_EQ(Query("select x from t where x not like '/a%' and x like '%1'"), "/A_B/1");
    EXPECT_EQ(Query("select x from t where not x like '/a%'"), "/A_B/1");
    EXPECT_EQ(Query("select x from t where x like '/a__b/1%' escape '_'"), "/a_b/1");
}

TEST_F(VeluDb, LikeComparesBytes) {
    ASSERT_EQ(Exec("create table t (x text primary key)"), 0);
    ASSERT_EQ(Exec("insert into t values ('/\xe4/1'), ('/\xe5/1'), ('/\xff/1'), ('/\xff\xff/1')"), 4);
    EXPECT_EQ(Query("select x from t where x like '/\xe4/%'"), "/\xe4/1");
    EXPECT_EQ(Query("select x from t where x like '/\xff%' order by x"), "/\xff/1|/\xff\xff/1");
    EXPECT_EQ(Query("select x from t where x like '\xff%'"), "");
}

TEST_F(VeluDb, LikeKeepsItsMeaningWhereverItStands) {
    ASSERT_EQ(Exec("create table t (x text, y text)"), 0);
    ASSERT_EQ(Exec("insert into t values ('ab', 'b'), ('b', 'ab'), (null, 'a')"), 3);
    EXPECT_EQ(Query("select x from t where y || x like 'ba%'"), "ab");
    EXPECT_EQ(Query("select x from t where x like 'a' || '%'"), "ab");
    EXPECT_EQ(Query("select x from t where y like 'b%' or x like 'b%'"), "ab|b");
    EXPECT_EQ(Query("select y as x from t where (x like 'a%' and y like 'b%') order by y"), "b");
    EXPECT_EQ(Query("select y as x from t where t.x like 'a%' limit 1"), "b");
    EXPECT_EQ(Query("select ' where x like ''a%'' and' as x"), " where x like 'a%' and");
    EXPECT_EQ(Query("select x from t where x like '%'"), "ab|b");
    EXPECT_EQ(Query("select x from t where x like ''"), "");
    EXPECT_EQ(Query("select case when x like 'a%' then 1 else 0 end as x from t"), "1|0|0");
}

TEST_F(VeluDb, LikeWithAPrefixUsesTheIndex) {
    ASSERT_EQ(Exec("create table t (path text primary key, x text)"), 0);
    EXPECT_NE(
        Plan("select x from t where path like '/a\\_b/%' and path not like '/a\\_b/%/%'").find("SEARCH"),
        std::string::npos);
    EXPECT_NE(Plan("update t set x = '1' where path like '/a/%';").find("SEARCH"), std::string::npos);
    EXPECT_NE(Plan("select x from t where path like '%a'").find("SCAN"), std::string::npos);
}

TEST(VeluDbEscape, LiteralsDoubleQuotes) {
    char out[32] = "";
    EXPECT_EQ(VELUDBEscapeString(out, "a'b''", 5), 8);
    EXPECT_STREQ(out, "a''b''''");
    EXPECT_EQ(VELUDBEscapeString(out, "abcdef", 3), 3);
    EXPECT_STREQ(out, "abc");
    EXPECT_EQ(VELUDBEscapeString(out, "\\%_", 3), 3);
    EXPECT_STREQ(out, "\\%_");
    EXPECT_EQ(VELUDBEscapeString(out, "ab\0'd", 5), 2) << "a statement ends at a zero byte";
    EXPECT_EQ(VELUDBEscapeString(nullptr, "a", 1), -1);
    EXPECT_EQ(VELUDBEscapeString(out, nullptr, 1), -1);
    EXPECT_EQ(VELUDBEscapeString(out, "", 0), 0);
    EXPECT_STREQ(out, "");
}

TEST(VeluDbEscape, PatternsGetBackslashes) {
    char out[8] = "";
    EXPECT_EQ(VELUDBEscapeBackslash(out, sizeof out, "a_%\\"), 7);
    EXPECT_STREQ(out, "a\\_\\%\\\\");
    EXPECT_EQ(VELUDBEscapeBackslash(out, 7, "a_%\\"), -1);
    EXPECT_EQ(VELUDBEscapeBackslash(out, 3, "abc"), -1);
    EXPECT_EQ(VELUDBEscapeBackslash(out, 4, "abc"), 3);
    EXPECT_EQ(VELUDBEscapeBackslash(out, 0, ""), -1);
    EXPECT_EQ(VELUDBEscapeBackslash(out, 1, ""), 0);
    EXPECT_EQ(VELUDBEscapeBackslash(nullptr, 8, "a"), -1);
    EXPECT_EQ(VELUDBEscapeBackslash(out, 8, nullptr), -1);
}

TEST(VeluDbModule, AMissingModuleIsOneLineAndAFailedOpen) {
    for (const char *uri : {"postgresql://localhost/velu", "postgres://localhost/velu"}) {
        LogCatcher log;
        // The module folder is the installation's, which the sandbox does not have.
        EXPECT_EQ(VELUDBOpen(uri), nullptr);
        EXPECT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines("veludb-postgresql.so").size(), 1u);
    }
}

} // namespace
