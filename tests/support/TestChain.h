// A fresh chain on the local Firebird server for one test: thirteen store databases and
// the support database in a temporary folder, a host folder with a "dbconfig.ini"
// pointing at them. Everything is removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <memory>

namespace quiravo::test {

class TestChain {
  public:
    // Throws std::runtime_error with a clear message when the server is not running or
    // its credentials are not in the environment.
    TestChain();
    ~TestChain();
    TestChain(const TestChain&) = delete;
    TestChain& operator=(const TestChain&) = delete;

    const QString& Folder() const { return folder_; }
    const QString& HostFolder() const { return hostFolder_; }
    // "localhost:/.../veldra.fdb" for a "dbconfig.ini" key (VELDRA, SERTAVO, SUPORTE...).
    QString Path(const QString& key) const;
    static QString User();
    static QString Password();

    // Runs SQL through isql on one database of the chain (setting up a case).
    void Sql(const QString& key, const QString& sql) const;

    // The keys of the chain's databases: the thirteen stores and SUPORTE.
    static QStringList Keys();
    // Every row of every table of every database of the chain, as text, in a fixed order:
    // two equal fingerprints mean nothing was written in between.
    QString Fingerprint() const;

  private:
    QString folder_;
    QString hostFolder_;
    mutable QStringList fingerprintConnections_;
};

// Test base that gives each test its own chain; a server that is down fails the test.
class ChainTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override { chain.reset(); }
    std::unique_ptr<TestChain> chain;
};

}  // namespace quiravo::test
