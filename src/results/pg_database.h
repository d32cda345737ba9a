#pragma once

// The line's results server: a PostgreSQL connection whose every wait is bounded. The
// connection is made and every statement runs in libpq's non-blocking mode, polled in short
// slices against a deadline and a flag the owner raises to give up; a server that accepts the
// connection and then never answers costs at most the time-out, never a hang.

#include <atomic>
#include <memory>
#include <string>

#include "results/sql_database.h"

struct pg_conn;

namespace halvo::results {

struct PgTimeouts {
    int connectMs = 3000;
    int statementMs = 10000;
};

class PgDatabase : public SqlDatabase {
public:
    // nullptr with *error (and *failure) set when no connection could be made in time.
    static std::unique_ptr<PgDatabase> Connect(const std::string& url, const PgTimeouts& timeouts,
                                               const std::atomic<bool>* abort, std::string* error,
                                               SqlFailure* failure = nullptr);
    ~PgDatabase() override;

    using SqlDatabase::exec;
    SqlDialect dialect() const override { return SqlDialect::Postgres; }
    std::string describe() const override { return place_; }
    bool exec(const std::string& sql, const std::vector<SqlValue>& params, std::vector<SqlRow>* rows,
              std::string* error) override;
    int64_t changes() const override { return changes_; }
    SqlFailure failure() const override { return failure_; }

private:
    PgDatabase(pg_conn* conn, std::string place, PgTimeouts timeouts, const std::atomic<bool>* abort)
        : conn_(conn), place_(std::move(place)), timeouts_(timeouts), abort_(abort) {}
    bool fail(SqlFailure failure, const std::string& message, std::string* error);
    void drop();

    pg_conn* conn_;
    std::string place_;
    PgTimeouts timeouts_;
    const std::atomic<bool>* abort_;
    int64_t changes_ = 0;
    SqlFailure failure_ = SqlFailure::None;
};

// A connection string for messages: "postgresql://user:secret@host/db" without the secret.
std::string RedactUrl(const std::string& url);

// True for a text the server takes as a connection string: a postgresql:// or postgres:// URL.
bool IsServerUrl(const std::string& text);

}  // namespace halvo::results
