/*
 * Gives tests their PostgreSQL in two ways: SQL runs over libpq with a new connection for each
 * query, and a cluster is started and stopped by a control script named in the environment.
 * Failures come back as text, an empty string or false and not as exceptions, so callers compare
 * what they get. A test database and a cluster are each cleaned up by their destructor.
 */
#include "tests/line/test_server.h"

#include <libpq-fe.h>

#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

// `address` (a URI) with its database named `name`.
std::string WithDatabase(const std::string& address, const std::string& name) {
    // Everything after the last slash is replaced, so base/old becomes base/name.
    const std::size_t slash = address.rfind('/');
    return address.substr(0, slash + 1) + name;
}

// The script that controls a cluster, beside the suite's.
std::string ControlScript() {
    const char* script = std::getenv("TOUCHFLASH_TEST_SERVER_CONTROL");
    return script != nullptr ? script : "";
}

std::string RunScript(const std::string& words) {
    std::string output;
    FILE* pipe = ::popen((ControlScript() + " " + words + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) {
        return {};
    }
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        output += buffer;
    }
    // pclose waits for the script to end, and only its exit status tells whether the output
    // counts.
    const int status = ::pclose(pipe);
    while (!output.empty() && output.back() == '\n') {
        output.pop_back();
    }
    return status == 0 ? output : std::string();
}

}  // namespace

std::string TestServerAddress() {
    const char* address = std::getenv("TOUCHFLASH_TEST_SERVER");
    return address != nullptr ? address : "";
}

std::string QueryValue(const std::string& address, const std::string& sql) {
    PGconn* conn = PQconnectdb(address.c_str());
    std::string value;
    if (PQstatus(conn) != CONNECTION_OK) {
        value = std::string("ERROR: ") + PQerrorMessage(conn);
    } else {
        // Given several statements, PQexec returns the result of the last one run; a command
        // without rows leaves the value empty.
        PGresult* result = PQexec(conn, sql.c_str());
        const ExecStatusType status = PQresultStatus(result);
        if (status == PGRES_TUPLES_OK && PQntuples(result) > 0) {
            value = PQgetisnull(result, 0, 0) ? "NULL" : PQgetvalue(result, 0, 0);
        } else if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
            value = std::string("ERROR: ") + PQerrorMessage(conn);
        }
        // The value was copied into the string before this, as PQgetvalue points into the result.
        PQclear(result);
    }
    PQfinish(conn);
    return value;
}

TestDatabase::TestDatabase() {
    std::random_device random;
    name_ = "test_" + std::to_string(random()) + std::to_string(random() % 1000);
    QueryValue(TestServerAddress(), "CREATE DATABASE " + name_);
    address_ = WithDatabase(TestServerAddress(), name_);
}

TestDatabase::~TestDatabase() {
    // FORCE ends sessions still open on the database, which would otherwise block the drop.
    QueryValue(TestServerAddress(), "DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
}

std::string TestDatabase::Value(const std::string& sql) const {
    return QueryValue(address_, sql);
}

OwnCluster::OwnCluster() {
    if (!ControlScript().empty()) {
        address_ = RunScript("start " + folder_.File("cluster"));
    }
}

OwnCluster::~OwnCluster() {
    // The address is empty when no script was named or the start gave none; then nothing is
    // stopped.
    if (!address_.empty()) {
        RunScript("stop " + folder_.File("cluster") + " immediate");
    }
}

bool OwnCluster::Stop(const std::string& mode) {
    return std::system((ControlScript() + " stop " + folder_.File("cluster") + " " + mode +
                        " >/dev/null 2>&1")
                           .c_str()) == 0;
}

bool OwnCluster::Start() {
    return std::system(
               (ControlScript() + " restart " + folder_.File("cluster") + " >/dev/null 2>&1")
                   .c_str()) == 0;
}
