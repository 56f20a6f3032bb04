// SPDX-License-Identifier: GPL-2.0-or-later
//
// libveludb: what is SQLite's own.
#include "platform/veludb.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "veludb_fixture.h"

namespace {

const std::string kFolder = "/tmp/veludb_test";
const std::string kFile = kFolder + "/a/b/test.db";
const std::string kUri = "sqlite:" + kFile;

class SqliteDb : public VeluDbFixture {
protected:
    void SetUp() override { Use("sqlite"); }

    // The engine's plan of a statement, one step a line.
    std::string Plan(const std::string &sql) { return Lines("explain query plan " + sql, "detail"); }
};

mode_t ModeOf(const std::string &path) {
    struct stat status = {};
    return stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

TEST(SqliteOpen, MakesFoldersAndFilesThatOnlyTheOwnerMayChangeWhateverTheUmask) {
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

TEST(SqliteOpen, FailsWithOneLineForEachBadUri) {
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

TEST(SqliteOpen, DoesNotLogThePasswordOfAMistypedUri) {
    LogCatcher log;
    EXPECT_EQ(VELUDBOpen("postgers://user:secret@host/db"), nullptr);
    EXPECT_EQ(log.Lines("postgers").size(), 1u);
    EXPECT_EQ(log.Lines("secret").size(), 0u);
}

TEST(SqliteOpen, FailsOnAFileThatIsNoDatabaseAndLeavesItAlone) {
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

TEST(SqliteOpen, FailsWhereNoFolderCanBeMade) {
    LogCatcher log;
    EXPECT_EQ(VELUDBOpen("sqlite:/proc/nowhere/x.db"), nullptr);
    EXPECT_EQ(VELUDBOpen("sqlite:/dev/null/x.db"), nullptr);
    EXPECT_EQ(log.Lines("Failed to open the database.").size(), 2u);
}

TEST_F(SqliteDb, AFailedStatementLeavesTheTransaction) {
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

TEST_F(SqliteDb, ALockedDatabaseFailsAfterTheBusyTimeoutAsTheStoresFault) {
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

TEST_F(SqliteDb, LikeWithAPrefixUsesTheIndex) {
    ASSERT_EQ(Exec("create table t (path text primary key, x text)"), 0);
    EXPECT_NE(
        Plan("select x from t where path like '/a\\_b/%' and path not like '/a\\_b/%/%'").find("SEARCH"),
        std::string::npos);
    EXPECT_NE(Plan("update t set x = '1' where path like '/a/%';").find("SEARCH"), std::string::npos);
    EXPECT_NE(Plan("select x from t where path like '%a'").find("SCAN"), std::string::npos);
}

// What its pages were before is set aside meanwhile, in memory and then in a file.
TEST_F(SqliteDb, AStatementMayChangeAnyNumberOfRows) {
    ASSERT_EQ(Exec("create table t (path text primary key, x text)"), 0);
    ASSERT_EQ(VELUDBBegin(db), 0);
    ASSERT_EQ(Exec("with recursive n (i) as (select 1 union all select i + 1 from n where i < 20000) "
                   "insert into t select '/one/' || i, hex(zeroblob(60)) from n"),
              20000);
    ASSERT_EQ(VELUDBCommit(db), 0);
    ASSERT_EQ(VELUDBBegin(db), 0);
    ASSERT_EQ(Exec("insert into t values ('/first', '')"), 1);
    EXPECT_EQ(Exec("update t set path = '/other' || substr(path, 5) where path > '/one/'"), 20000);
    EXPECT_EQ(VELUDBCommit(db), 0);
    EXPECT_EQ(Query("select count(*) as x from t where path like '/other/%'"), "20000");
}

} // namespace
