#include "support/machine_lock.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace halvane::test {

MachineLock::MachineLock(const QString &lockFilePath)
{
    const QByteArray path = QFile::encodeName(lockFilePath);
    // Read-only is enough for flock, and lets another user's process open a file this one made.
    m_fd = ::open(path.constData(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    if (m_fd < 0) {
        ADD_FAILURE() << "cannot open " << path.constData() << ": " << std::strerror(errno);
        return;
    }
    while (::flock(m_fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            ADD_FAILURE() << "cannot lock " << path.constData() << ": " << std::strerror(errno);
            break;
        }
    }
}

MachineLock::~MachineLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

MachineLockEnvironment::MachineLockEnvironment(const QString &name)
    // The system's temporary folder, not the binary's own: every process must find the same file.
    : m_path(QDir::tempPath() + QStringLiteral("/halvane-test-") + name + QStringLiteral(".lock"))
{ }

void MachineLockEnvironment::SetUp()
{
    m_lock = std::make_unique<MachineLock>(m_path);
}

void MachineLockEnvironment::TearDown()
{
    m_lock.reset();
}

} // namespace halvane::test
