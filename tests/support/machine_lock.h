#pragma once

#include <QString>

#include <gtest/gtest.h>

#include <memory>

namespace halvane::test {

// An exclusive lock shared by every test process on this machine, other checkouts' included,
// held until destroyed. For tests that must use a fixed port (the sign-in redirect's 53682):
// ctest's RESOURCE_LOCK only orders the tests of one run.
class MachineLock
{
public:
    explicit MachineLock(const QString &lockFilePath);
    ~MachineLock();
    MachineLock(const MachineLock &) = delete;
    MachineLock &operator=(const MachineLock &) = delete;

private:
    int m_fd = -1;
};

// Holds a MachineLock for the whole test binary; register it with AddGlobalTestEnvironment at
// static initialisation, before the test main points TMPDIR at the binary's own folder.
class MachineLockEnvironment : public ::testing::Environment
{
public:
    explicit MachineLockEnvironment(const QString &name);
    void SetUp() override;
    void TearDown() override;

private:
    QString m_path;
    std::unique_ptr<MachineLock> m_lock;
};

} // namespace halvane::test
