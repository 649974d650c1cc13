#include "support/full_disk.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>

#include <csignal>

#if defined(Q_OS_UNIX)
#include <sys/resource.h>
#endif

namespace da::testing {

FullDisk::FullDisk()
{
#if defined(Q_OS_LINUX)
    if (!dir_.isValid()) return;
    // mount(8) rather than the system call: the same command a user would type, and it fails cleanly when the
    // test runs without the privilege.
    QProcess mount;
    mount.start(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                          QStringLiteral("size=64k"), QStringLiteral("tmpfs"), dir_.path()});
    mounted_ = mount.waitForFinished(10000) && mount.exitStatus() == QProcess::NormalExit && mount.exitCode() == 0;
#endif
}

FullDisk::~FullDisk()
{
    if (!mounted_) return;
    QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), dir_.path()});
}

void FullDisk::fill()
{
    QFile filler(dir_.filePath(QStringLiteral("filler")));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return;
    const QByteArray block(4096, 'x');
    while (filler.write(block) == block.size()) {
    }
    // A last few bytes, in case the space left was not a whole block.
    while (filler.write("x", 1) == 1) {
    }
}

bool FullDisk::make_read_only()
{
    return mounted_ && QProcess::execute(QStringLiteral("mount"),
                                         {QStringLiteral("-o"), QStringLiteral("remount,ro"), dir_.path()}) == 0;
}

FileSizeLimit::FileSizeLimit(long long bytes)
{
#if defined(Q_OS_UNIX)
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0) return;
    old_limit_ = static_cast<long long>(limit.rlim_cur);
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    setrlimit(RLIMIT_FSIZE, &limit);
#else
    Q_UNUSED(bytes);
#endif
}

FileSizeLimit::~FileSizeLimit()
{
#if defined(Q_OS_UNIX)
    if (old_limit_ == -1 && !old_handler_) return;
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = static_cast<rlim_t>(old_limit_);
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, old_handler_);
#endif
}

} // namespace da::testing
