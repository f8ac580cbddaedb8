// SPDX-License-Identifier: GPL-3.0-or-later
#include "launchfailure.h"

#include "elfheader.h"

#include <QFile>
#include <QString>

#include <csignal>
#include <cstring>

namespace {

// ELF e_machine numbers, the form in which hostMachine() reports the host and Facts carries both
// sides.
constexpr quint16 kEm386 = 3;
constexpr quint16 kEmArm = 40;
constexpr quint16 kEmX8664 = 62;
constexpr quint16 kEmAarch64 = 183;

// What the runtimes print when they cannot mount: the older one without libfuse.so.2, the static
// one without fusermount, either without /dev/fuse.
const char *const kFuseSigns[] = {"libfuse.so.2", "Cannot mount AppImage", "fusermount",
                                  "fuse: device not found", "AppImages require FUSE"};
// What Chromium (and so Electron) prints when it has no sandbox it may use.
const char *const kSandboxSigns[] = {"No usable sandbox", "SUID sandbox helper binary",
                                     "Failed to move to new namespace", "setuid_sandbox_host",
                                     "zygote_host_impl_linux"};

// The array is taken by reference so that N covers the whole table. The match is exact in case,
// and an empty log matches no sign.
template <size_t N> bool mentions(const QByteArray &log, const char *const (&signs)[N])
{
    for (const char *sign : signs) {
        if (log.contains(sign))
            return true;
    }
    return false;
}

} // namespace

// 0 stands for a machine that could not be told and counts as runnable, so that diagnose() goes on
// to other reasons. The pairs work one way: package 3 on host 62 runs, package 62 on host 3 does
// not.
bool LaunchFailure::runsOn(quint16 package, quint16 host)
{
    if (package == 0 || host == 0 || package == host)
        return true;
    return (host == kEmX8664 && package == kEm386) || (host == kEmAarch64 && package == kEmArm);
}

// The first test that holds wins, so the order is part of the result: a log with both sandbox and
// FUSE signs is told as Sandbox.
LaunchFailure::Reason LaunchFailure::diagnose(const Facts &facts)
{
    if (facts.packageGone)
        return Reason::PackageGone;
    // Status is 0 by default even when the start did not happen, so a clean exit needs execError
    // to be 0 as well.
    if (facts.execError == 0 && facts.status == 0)
        return Reason::None;
    // Told to stop: that is no failure to explain.
    if (facts.execError == 0 && (facts.status == -SIGTERM || facts.status == -SIGINT ||
                                 facts.status == -SIGHUP || facts.status == -SIGKILL))
        return Reason::None;
    if (!runsOn(facts.packageMachine, facts.hostMachine))
        return Reason::OtherProcessor;
    // Sure facts of the package come before guesses from its words: a runtime that cannot read its
    // payload says it cannot mount, as it would without FUSE.
    if (!facts.payloadCompression.isEmpty())
        return Reason::UnreadablePayload;
    if (facts.programMissing)
        return Reason::ProgramMissing;
    if (mentions(facts.log, kSandboxSigns))
        return Reason::Sandbox;
    if (mentions(facts.log, kFuseSigns))
        return Reason::Fuse;
    return Reason::Unexplained;
}

QString LaunchFailure::summary(const QString &program)
{
    return tr("“%1”无法启动").arg(program);
}

QString LaunchFailure::body(Reason reason, const Facts &facts)
{
    switch (reason) {
    case Reason::None:
        return QString();
    case Reason::PackageGone:
        return tr("它的软件包已被移动或删除。可以移除这个程序，再重新安装。");
    case Reason::OtherProcessor: {
        const QString package = ElfHeader::architecture(facts.packageMachine);
        const QString host = ElfHeader::architecture(facts.hostMachine);
        return tr("这个软件包是为 %1 处理器制作的，本机是 %2。请下载适合本机的版本。")
            .arg(package.isEmpty() ? tr("其他") : package, host.isEmpty() ? tr("其他") : host);
    }
    case Reason::Fuse:
        return tr("它需要 FUSE 才能运行，而本机缺少 FUSE（libfuse2）。请安装 libfuse2 软件包。");
    case Reason::Sandbox:
        return tr("它的沙盒需要的用户命名空间被系统禁止了。可以不使用沙盒启动它，以后也这样启动。");
    case Reason::UnreadablePayload:
        // The one arg() call fills both %1 places with the same name.
        return tr("它的软件包内容以 %1 压缩，而软件包自带的运行时无法解压 %1，因此无法启动。"
                  "请下载较新版本的软件包。")
            .arg(facts.payloadCompression);
    case Reason::ProgramMissing:
        return tr("它的软件包中没有可以运行的 AppRun，因此无法启动。请下载其他版本，或告知软件包的作者。");
    // Leaves the switch because the wording depends on the facts: a failed exec first, then a
    // signal, then an exit code.
    case Reason::Unexplained:
        break;
    }
    if (facts.execError != 0)
        return tr("无法运行它的软件包：%1。").arg(QString::fromLocal8Bit(std::strerror(facts.execError)));
    // Status -11 is turned back into signal 11 for strsignal(), while status 127 goes to the exit
    // code text below.
    if (facts.status < 0)
        return tr("它在启动时崩溃了（%1）。日志里也许有原因。")
            .arg(QString::fromLocal8Bit(strsignal(-facts.status)));
    return tr("它在启动时出错退出（退出码 %1）。日志里也许有原因。").arg(facts.status);
}

quint16 LaunchFailure::hostMachine()
{
    QFile self(QStringLiteral("/proc/self/exe"));
    // The 0 returned on failure makes runsOn() accept whatever the package is built for.
    if (!self.open(QIODevice::ReadOnly))
        return 0;
    return ElfHeader::machine(self.read(64));
}

QByteArray LaunchFailure::logTail(const QString &path, qint64 bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    // A 20000-byte log with the default 16384 is read from offset 3616, so its first line may be
    // cut. A shorter file is read from the start.
    if (file.size() > bytes)
        file.seek(file.size() - bytes);
    return file.read(bytes);
}
