// SPDX-License-Identifier: GPL-2.0-or-later
//
// libveludb: what is PostgreSQL's own.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "child_process.h"
#include "veludb_fixture.h"

#if VELU_POSTGRESQL

namespace {

class ServerDb : public VeluDbFixture {
protected:
    void SetUp() override {
        if (!EngineIsReady("postgresql"))
            GTEST_SKIP() << kNoServer;
        Use("postgresql");
    }

    // Opens a URI that must fail, with one line that is returned.
    std::string Refusal(const std::string &bad) {
        LogCatcher log;
        VELUDB *opened = VELUDBOpen(bad.c_str());
        EXPECT_EQ(opened, nullptr) << bad;
        VELUDBClose(opened);
        EXPECT_EQ(log.Lines("Failed to open the database.").size(), 1u) << bad;
        return log.Lines().size() == 1 ? log.Lines()[0] : "";
    }

    std::string UriWith(const std::string &settings) { return uri + "?" + settings; }
};

bool Holds(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

// The server's address as libpq's keywords take it.
std::string PortOfServer() {
    return ServerUri().substr(ServerUri().rfind(':') + 1);
}

TEST_F(ServerDb, IsKnownByBothSchemes) {
    EXPECT_STREQ(VELUDBEngineName(db), "postgresql");
    VELUDB *other = VELUDBOpen(("postgres" + uri.substr(strlen("postgresql"))).c_str());
    EXPECT_NE(other, nullptr);
    VELUDBClose(other);
}

TEST_F(ServerDb, IsReachedByItsSocket) {
    const std::string socket = std::string(getenv("VELU_POSTGRESQL_FOLDER")) + "/socket";
    VELUDB *other =
        VELUDBOpen(("postgresql://velu:secret@/unit_db?host=" + socket + "&port=" + PortOfServer()).c_str());
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(VELUDBExecute(other, "create table t (x text)", nullptr), 0);
    VELUDBClose(other);
    EXPECT_EQ(Query("select x from t"), "");
}

TEST_F(ServerDb, BadUrisAreOneLineEachThatHoldsNoPassword) {
    const std::string host = "@127.0.0.1:" + PortOfServer();
    const std::string bad[] = {
        "postgresql://velu:hidden@127.0.0.1:1/unit_db",          // nobody listens
        "postgresql://velu:hidden" + host + "/unit_db",          // wrong password
        "postgresql://nobody:hidden" + host + "/unit_db",        // no such user
        "postgresql://velu:secret" + host + "/hiding",           // no such database
        "postgresql://velu:hidden@[::1/unit_db",                 // no end of the address
        "postgresql://velu:hidden@127.0.0.1:port/unit_db",       // no number
        "postgresql://velu:hidden@127.0.0.1/unit_db?nonsense=1", // no such setting
        "postgresql://velu:hidden@no.such.host.invalid/unit_db",
    };
    for (const std::string &each : bad)
        EXPECT_FALSE(Holds(Refusal(each), "hidden")) << each;
    EXPECT_TRUE(Holds(Refusal(bad[0]), "Connection refused"));
    EXPECT_TRUE(Holds(Refusal(bad[1]), "password authentication failed"));
    EXPECT_TRUE(Holds(Refusal(bad[3]), "does not exist"));
}

TEST_F(ServerDb, ADatabaseOfAnotherEncodingIsRefused) {
    MustExecute(ServerUri() + "/postgres",
                {"drop database if exists unit_utf8",
                 "create database unit_utf8 encoding 'UTF8' locale 'C' template template0"});
    const std::string line = Refusal(ServerUri() + "/unit_utf8");
    EXPECT_TRUE(Holds(line, "UTF8")) << line;
    EXPECT_TRUE(Holds(line, "SQL_ASCII")) << line;
}

TEST_F(ServerDb, AServerThatSaysNothingIsGivenUp) {
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr *>(&address), size), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr *>(&address), &size), 0);
    const std::string silent =
        "postgresql://velu:secret@127.0.0.1:" + std::to_string(ntohs(address.sin_port)) +
        "/unit_db?connect_timeout=2";
    EXPECT_TRUE(Holds(Refusal(silent), "timeout expired"));
    close(listener);
}

// A pooler may give the session to another program after each transaction.
TEST_F(ServerDb, NothingIsLeftInTheSession) {
    const auto left = [&] {
        return Query("select name as x from pg_prepared_statements union all "
                     "select name || '=' || setting from pg_settings where source = 'session'");
    };
    EXPECT_EQ(left(), "");
    ASSERT_EQ(Exec("create table t (x text)"), 0);
    const int insert = VELUDBPrepare(db, "insert into t values ($1)");
    const VELUDBValue value = VELUDBValue::Text("a", 1);
    ASSERT_EQ(VELUDBBegin(db), 0);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(VELUDBRun(db, insert, &value, 1, nullptr), 1);
    EXPECT_EQ(Query("select count(*) as x from pg_prepared_statements"), "0");
    ASSERT_EQ(VELUDBCommit(db), 0);
    EXPECT_EQ(left(), "");
    for (const auto begin : {VELUDBBegin, VELUDBBeginOneView, VELUDBBeginReading}) {
        ASSERT_EQ(begin(db), 0);
        ASSERT_EQ(VELUDBCommit(db), 0);
    }
    ASSERT_EQ(VELUDBSync(db), 0);
    EXPECT_EQ(left(), "");
    ASSERT_EQ(VELUDBForbidWrites(db), 0);
    EXPECT_EQ(Query("select current_setting('default_transaction_read_only') as x"), "off");
}

// Each of them takes the place of the one before in the session.
TEST_F(ServerDb, PreparedStatementsMayTakeTurns) {
    ASSERT_EQ(Exec("create table t (x text)"), 0);
    const int insert = VELUDBPrepare(db, "insert into t values ($1)");
    const int twice = VELUDBPrepare(db, "insert into t values ($1 || $2), ($2)");
    const VELUDBValue values[] = {VELUDBValue::Text("a", 1), VELUDBValue::Text("b", 1)};
    for (const bool within : {false, true}) {
        if (within) {
            ASSERT_EQ(VELUDBBegin(db), 0);
        }
        EXPECT_EQ(VELUDBRun(db, insert, values, 1, nullptr), 1);
        EXPECT_EQ(VELUDBRun(db, insert, values, 1, nullptr), 1);
        EXPECT_EQ(Query("select count(*) as x from t where x = 'a'"), within ? "5" : "2");
        EXPECT_EQ(VELUDBRun(db, insert, values, 1, nullptr), 1);
        EXPECT_EQ(VELUDBRun(db, twice, values, 2, nullptr), 2);
        EXPECT_EQ(VELUDBRun(db, twice, values, 2, nullptr), 2);
        EXPECT_EQ(VELUDBRun(db, insert, values, 2, nullptr), -1);
    }
    ASSERT_EQ(VELUDBCommit(db), 0);
    EXPECT_EQ(Query("select x || ':' || count(*) as x from t group by t.x order by t.x"), "a:6|ab:4|b:4");
}

TEST_F(ServerDb, AConnectionThatOnlyReadsWritesNeitherAloneNorInATransaction) {
    ASSERT_EQ(Exec("create table t (x text)"), 0);
    const int insert = VELUDBPrepare(db, "insert into t values ('a')");
    ASSERT_EQ(VELUDBForbidWrites(db), 0);
    EXPECT_EQ(Exec("insert into t values ('a')"), -1);
    EXPECT_EQ(VELUDBRun(db, insert, nullptr, 0, nullptr), -1);
    for (const auto begin : {VELUDBBegin, VELUDBBeginOneView, VELUDBBeginReading}) {
        ASSERT_EQ(begin(db), 0);
        EXPECT_EQ(Query("select x from t"), "");
        EXPECT_EQ(VELUDBRun(db, insert, nullptr, 0, nullptr), -1);
        VELUDBRollback(db);
    }
    EXPECT_EQ(VELUDBInTransaction(db), 0);
    EXPECT_EQ(Query("select x from t"), "");
}

// The server would refuse every statement that follows until the rollback.
TEST_F(ServerDb, AFailedStatementEndsTheTransaction) {
    ASSERT_EQ(Exec("create table t (x text primary key)"), 0);
    ASSERT_EQ(VELUDBBegin(db), 0);
    EXPECT_EQ(Exec("insert into t values ('a')"), 1);
    EXPECT_EQ(Exec("insert into t values ('a')"), -1);
    EXPECT_EQ(BlVELUDBStoreFailed(db), 0);
    EXPECT_EQ(VELUDBInTransaction(db), 0);
    EXPECT_EQ(VELUDBCommit(db), -1) << "a commit that would roll back is none";
    EXPECT_EQ(Exec("insert into t values ('b')"), 1) << "rolled back";
    EXPECT_EQ(Query("select x from t"), "b");
}

TEST_F(ServerDb, ALostConnectionIsTheStoresFaultAndEndsTheTransaction) {
    ASSERT_EQ(Exec("create table t (x text)"), 0);
    VELUDB *other = VELUDBOpen(uri.c_str());
    ASSERT_EQ(VELUDBBegin(other), 0);
    ASSERT_EQ(VELUDBExecute(other, "insert into t values ('a')", nullptr), 1);
    ASSERT_EQ(Exec("select pg_terminate_backend(pid) from pg_stat_activity where pid <> pg_backend_pid() and "
                   "datname = current_database()"),
              0);
    EXPECT_EQ(VELUDBExecute(other, "insert into t values ('b')", nullptr), -1);
    EXPECT_EQ(BlVELUDBStoreFailed(other), 1);
    EXPECT_EQ(VELUDBInTransaction(other), 0);
    EXPECT_EQ(VELUDBCommit(other), -1);
    EXPECT_EQ(VELUDBBegin(other), -1);
    EXPECT_EQ(VELUDBPrepare(other, "select 1"), -1);
    EXPECT_EQ(VELUDBSync(other), -1);
    EXPECT_EQ(BlVELUDBStoreFailed(other), 1);
    VELUDBRollback(other);
    VELUDBClose(other);
    EXPECT_EQ(Query("select x from t"), "");
}

TEST_F(ServerDb, ALockIsWaitedForAndThenTheStoresFault) {
    ASSERT_EQ(Exec("create table t (x text)"), 0);
    ASSERT_EQ(VELUDBBegin(db), 0);
    ASSERT_EQ(Query("select current_setting('lock_timeout') as x"), "10s");
    ASSERT_EQ(Exec("lock table t"), 0);
    VELUDB *other = VELUDBOpen(UriWith("options=-c%20lock_timeout%3D100").c_str());
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(VELUDBExecute(other, "insert into t values ('a')", nullptr), -1);
    EXPECT_EQ(BlVELUDBStoreFailed(other), 1);
    EXPECT_EQ(VELUDBCommit(db), 0);
    EXPECT_EQ(VELUDBExecute(other, "insert into t values ('a')", nullptr), 1);
    VELUDBClose(other);
}

TEST_F(ServerDb, WhatIsTheServersFaultAndWhatTheStatements) {
    ASSERT_EQ(Exec("create table t (x integer primary key)"), 0);
    const struct {
        const char *state;
        int store;
    } cases[] = {{"08006", 1}, {"25006", 1}, {"40001", 1}, {"40P01", 1}, {"42501", 1},
                 {"53100", 1}, {"57P01", 1}, {"58030", 1}, {"XX001", 1}, {"55P03", 1},
                 {"22003", 0}, {"23505", 0}, {"42601", 0}, {"54000", 0}, {"P0001", 0}};
    for (const auto &[state, store] : cases) {
        EXPECT_EQ(
            Exec(std::string("do $$ begin raise exception 'told' using errcode = '") + state + "'; end $$"),
            -1);
        EXPECT_EQ(BlVELUDBStoreFailed(db), store) << state;
        EXPECT_STREQ(VELUDBErrorGet(db), "told");
    }
}

// What is not waited for row by row is waited for once: the log is on disk as far as it is written.
TEST_F(ServerDb, SyncFlushesWhatWasCommitted) {
    ASSERT_EQ(VELUDBBegin(db), 0);
    ASSERT_EQ(Query("select current_setting('synchronous_commit') as x"), "off");
    ASSERT_EQ(Exec("create table t (x text)"), 0);
    ASSERT_EQ(Exec("insert into t values ('a')"), 1);
    ASSERT_EQ(VELUDBCommit(db), 0);
    const std::string written = Query("select pg_current_wal_insert_lsn() as x");
    ASSERT_EQ(VELUDBSync(db), 0) << VELUDBErrorGet(db);
    EXPECT_EQ(Query("select pg_current_wal_flush_lsn() >= '" + written + "' as x"), "t");
    ASSERT_EQ(VELUDBBegin(db), 0);
    EXPECT_EQ(Query("select current_setting('synchronous_commit') as x"), "off") << "for that commit alone";
    EXPECT_EQ(VELUDBCommit(db), 0);
    EXPECT_EQ(VELUDBInTransaction(db), 0);
}

TEST_F(ServerDb, LikeWithAPrefixUsesTheIndex) {
    ASSERT_EQ(Exec("create table t (path text collate \"C\" primary key, x text)"), 0);
    ASSERT_EQ(Exec("set enable_seqscan = off"), 0); // which small tables are worth
    for (const char *sql : {"select x from t where path like '/a\\_b/%' and path not like '/a\\_b/%/%'",
                            "update t set x = '1' where path like '/a\\_b/%'"})
        EXPECT_TRUE(Holds(Lines(std::string("explain ") + sql, "QUERY PLAN"),
                          "((path >= '/a_b/'::text) AND (path < '/a_b0'::text))"))
            << Lines(std::string("explain ") + sql, "QUERY PLAN");
}

// The index holds a third of a page for each key; only names that hardly compress come near it.
TEST_F(ServerDb, AKeyTooLongForTheIndexIsTheStatementsFault) {
    ASSERT_EQ(Exec("create table t (path text collate \"C\" primary key)"), 0);
    const int insert = VELUDBPrepare(db, "insert into t values ($1)");
    const auto run = [&](const std::string &path) {
        const VELUDBValue values[] = {VELUDBValue::Text(path.data(), path.size())};
        return VELUDBRun(db, insert, values, 1, nullptr);
    };
    std::string random;
    unsigned state = 1;
    while (random.size() < 4095) {
        state = state * 1103515245 + 12345;
        random.push_back(static_cast<char>(state >> 24 | 1));
    }
    EXPECT_EQ(run(std::string(4095, 'x')), 1);
    EXPECT_EQ(run(random.substr(0, 2690)), 1);
    EXPECT_EQ(run(random), -1);
    EXPECT_EQ(BlVELUDBStoreFailed(db), 0);
}

TEST(ServerModule, AMissingModuleIsOneLineAndAFailedOpen) {
    for (const char *uri : {"postgresql://localhost/velu", "postgres://localhost/velu"}) {
        LogCatcher log;
        const int status = ChildRunStatus([&] {
            if (!ModulesHide())
                return 2;
            return VELUDBOpen(uri) == nullptr ? 0 : 1;
        });
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines("veludb-postgresql.so").size(), 1u);
    }
}

} // namespace

#endif
