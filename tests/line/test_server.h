// The PostgreSQL server the test scripts start (scripts/lib/line-server):
// its address in TOUCHFLASH_TEST_SERVER, a fresh database of its own for
// each test, and a cluster of a test's own where a test stops its server.
#pragma once

#include <optional>
#include <string>

#include "tests/settings/temp_folder.h"

// The suite's server, or empty when the scripts started none.
std::string TestServerAddress();

// A database of its own on the suite's server, dropped at the end.
class TestDatabase {
  public:
    TestDatabase();
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    const std::string& Address() const { return address_; }
    // The first column of the first row of `sql`, or "ERROR: ..." on a failure.
    std::string Value(const std::string& sql) const;

  private:
    std::string name_;
    std::string address_;
};

// The first column of the first row of `sql` at `address`.
std::string QueryValue(const std::string& address, const std::string& sql);

// A cluster of the test's own (stopped and started by the test), in a
// temporary folder; removed at the end.
class OwnCluster {
  public:
    OwnCluster();
    ~OwnCluster();
    OwnCluster(const OwnCluster&) = delete;
    OwnCluster& operator=(const OwnCluster&) = delete;

    bool Started() const { return !address_.empty(); }
    const std::string& Address() const { return address_; }
    bool Stop(const std::string& mode = "fast");
    bool Start();

  private:
    TempFolder folder_;
    std::string address_;
};

// Skips the test when the scripts started no server.
#define SKIP_WITHOUT_TEST_SERVER()                                                     \
    do {                                                                               \
        if (TestServerAddress().empty()) {                                             \
            GTEST_SKIP() << "no PostgreSQL server: TOUCHFLASH_TEST_SERVER is not set " \
                            "(./scripts/test starts one)";                             \
        }                                                                              \
    } while (false)
