// The line's server: one PostgreSQL database that every station sends its
// records to, and that `history --server` asks. The program creates and
// upgrades its own tables (touchflash_schema, updates, the view
// touchflash_units); a record is stored once by its UUID, however often it
// is sent.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "device/update_record.h"
#include "history/history_stats.h"
#include "history/history_store.h"

// How a step with the server went: empty `error` is success.
struct LineResult {
    std::string error;  // libpq's words, never the password
    // The server could not be reached, or refused this program (its
    // password, its rights): the records stay pending.
    bool unreachable = false;
    // This build has no server support.
    bool unsupported = false;
    // The local history failed (not the server).
    bool history = false;
    bool Ok() const { return error.empty(); }
};

// Whether this build can reach a server at all.
bool ServerSupported();

class LineServer {
  public:
    LineServer();
    ~LineServer();
    LineServer(const LineServer&) = delete;
    LineServer& operator=(const LineServer&) = delete;

    // Connects (within 3 s unless the conninfo or PGCONNECT_TIMEOUT says
    // otherwise) and creates or upgrades the tables.
    LineResult Connect(const std::string& conninfo);
    // Stores `records` in one transaction: all or none. A record already
    // there is kept, unless it is unfinished and the one sent is finished.
    LineResult Send(std::span<const UpdateRecord> records);
    // The records `query` takes, newest first (by their start), all stations
    // or the query's one.
    LineResult ForEach(const HistoryQuery& query,
                       const std::function<bool(const UpdateRecord&)>& each);
    // The summary of the records `query` takes, its limit aside, counted by
    // the server.
    LineResult ComputeStats(const HistoryQuery& query, HistoryStats& stats);

    struct Connection;

  private:
    std::unique_ptr<Connection> connection_;
};

// The server as a person may see it: host:port/dbname, never a password.
std::string ShownServer(const std::string& conninfo);
