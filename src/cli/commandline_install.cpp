// SPDX-License-Identifier: GPL-3.0-or-later
// orvexa install: the wizard's install without a window, the package's own name, category and
// icon unless the user gives others.
#include "commandlinetools.h"

#include "commandlauncher.h"
#include "core.h"
#include "datahome.h"
#include "installedprograms.h"
#include "launchercategories.h"
#include "packagecopyahead.h"
#include "packageload.h"
#include "stopsignals.h"

#include <QCommandLineParser>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QScopeGuard>

#include <future>
#include <thread>

namespace CommandLine {

int install(const QStringList &arguments, const QDir &startFolder)
{
    QCommandLineParser parser;
    const QCommandLineOption name(QStringLiteral("name"), QString(), QStringLiteral("name"));
    const QCommandLineOption category(QStringLiteral("category"), QString(), QStringLiteral("key"));
    const QCommandLineOption icon(QStringLiteral("icon"), QString(), QStringLiteral("icon"));
    const QCommandLineOption replace(QStringLiteral("replace"));
    const QCommandLineOption acceptInvalid(QStringLiteral("accept-invalid-signature"));
    const QCommandLineOption command(QStringLiteral("command"), QString(), QStringLiteral("command"));
    const QCommandLineOption commandOverPath(QStringLiteral("command-over-path"));
    int status = Success;
    if (!parse(parser, {name, category, icon, replace, acceptInvalid, command, commandOverPath}, arguments,
               &status))
        return status;
    if (parser.positionalArguments().size() != 1)
        return usageError(tr("install 需要一个软件包文件。"));
    bool knownCategory = true;
    const QString categoryKey =
        parser.isSet(category)
            ? LauncherCategories::keyFromCommandLine(parser.value(category), &knownCategory)
            : QString();
    if (!knownCategory)
        return unknownCategory(parser.value(category));

    if (parser.isSet(name) && parser.value(name).trimmed().isEmpty())
        return usageError(tr("--name 需要一个名称，不能是空白。"));
    if (parser.isSet(icon) && parser.value(icon).trimmed().isEmpty())
        return usageError(tr("--icon 需要一个图标文件或图标名，不能是空白。"));
    if (parser.isSet(commandOverPath) && !parser.isSet(command))
        return usageError(tr("--command-over-path 只能与 --command 一起使用。"));
    if (parser.isSet(command)) {
        const int allowed = checkCommand(parser.value(command), parser.isSet(commandOverPath));
        if (allowed != Success)
            return allowed;
    }

    // Before the working area becomes the current folder.
    const QString file = startFolder.absoluteFilePath(parser.positionalArguments().first());
    const QString iconFile =
        parser.isSet(icon) ? startFolder.absoluteFilePath(parser.value(icon)) : QString();
    // A path, or a picture's file name, means a file: one that is not there is no theme name.
    if (parser.isSet(icon) && !QFileInfo::exists(iconFile) &&
        (parser.value(icon).contains(QLatin1Char('/')) ||
         parser.value(icon).contains(QRegularExpression(QStringLiteral("\\.(png|svg|svgz|xpm)$"),
                                                        QRegularExpression::CaseInsensitiveOption))))
        return usageError(tr("图标文件 %1 不存在。").arg(parser.value(icon)));

    // The copy is the longest step of an install: it runs while the package loads.
    PackageCopyAhead copyAhead(DataHome(Core::dataHome().path()), file);
    // The platform refuses to run unsigned packages without developer mode: installing is pointless.
    if (!Core::isUOSDevMode())
        return failure(tr("开发者模式未打开：系统不允许运行未经签名的软件，因此无法安装。"
                          "请在控制中心->通用->开发者模式中打开。"));
    if (!Core::init(false))
        return failure(tr("无法准备临时工作文件夹。") + QLatin1Char(' ') + Core::initError());
    // The tidying every start does runs while the package loads. The install waits until it has let
    // go of the data home; every way out waits for all of it.
    std::promise<void> dataHomeFree;
    std::future<void> tidiedDataHome = dataHomeFree.get_future();
    std::thread tidying([&dataHomeFree] {
        bool told = false;
        Core::autoRemoveApp([&dataHomeFree, &told] {
            dataHomeFree.set_value();
            told = true;
        });
        if (!told)
            dataHomeFree.set_value();
    });
    const auto tidied = [&tidying] {
        if (tidying.joinable())
            tidying.join();
    };
    const auto waitForTidying = qScopeGuard(tidied);

    PackageLoad package;
    QEventLoop loop;
    // A stop signal ends the load at once; an install it cancels, and the loop ends once that has
    // taken back what it made.
    StopSignals::watch(&loop, [&package, &loop, &copyAhead](int) {
        copyAhead.stop();
        if (package.isInstalling())
            package.cancelInstall();
        else
            loop.quit();
    });
    QObject::connect(&package, &PackageLoad::loadFinish, &loop, &QEventLoop::quit);
    package.load(file);
    loop.exec();
    // Nothing of the run stays behind, as when the wizard closes.
    const auto finish = [&tidied](int status) {
        tidied();
        Core::removeWorkArea();
        return status;
    };
    if (StopSignals::received() != 0)
        return finish(StopSignals::exitStatus(StopSignals::received()));
    // The refusal names the file already.
    if (package.loadRefused())
        return finish(failure(package.loadError()));
    if (!package.loadError().isEmpty())
        say(stderr, QStringLiteral("orvexa: ") + package.loadError());
    // Someone changed the package after it was signed, or signed it with a key it does not carry.
    const PackageSignature signature = package.signature();
    const bool signatureStops =
        signature.state == PackageSignature::State::Invalid && !parser.isSet(acceptInvalid);
    for (const LoadNotice &notice : package.notices()) {
        // A signature that stops the install is told as the reason it stops, last.
        if (!(signatureStops && notice.kind == LoadNotice::Kind::Signature))
            say(stderr, QStringLiteral("orvexa: ") + notice.text);
    }
    if (signatureStops)
        return finish(failure(tr("软件包的签名无效（%1）。如果仍要安装，请加上 "
                                 "--accept-invalid-signature。")
                                  .arg(signature.error)));

    const PackageInfo info = package.packageInfo();
    QString programName = parser.value(name);
    if (programName.isEmpty())
        programName = info.localizedName(QLocale().name());
    if (programName.isEmpty())
        programName = QFileInfo(file).completeBaseName();
    package.setName(programName);
    package.setCategories(parser.isSet(category) ? categoryKey : LauncherCategories::keyFor(info.categories));
    if (parser.isSet(icon)) {
        const QString value = parser.value(icon);
        const Core::FileType kind = iconFile.isEmpty() ? Core::OtherFile : Core::getFileType(iconFile);
        if (kind == Core::PngFile || kind == Core::SvgFile)
            package.setIconChoice(iconFile, true);
        else if (value.contains(QLatin1Char('/')))
            return finish(usageError(tr("图标文件 %1 不是 PNG 或 SVG 图片。").arg(value)));
        else
            package.setIconChoice(value, false);
    } else if (!package.iconSource().isEmpty()) {
        package.setIconChoice(package.iconSource(), true);
    } else {
        package.setIconChoice(fallbackIconName(), false);
    }

    tidiedDataHome.wait();
    bool twinFound = false;
    const InstalledProgram twin = package.installedTwin(&twinFound);
    if (twinFound && !parser.isSet(replace))
        return finish(failure(tr("已经安装了“%1”；要替换它，请加上 --replace。").arg(twin.name)));
    package.setReplace(parser.isSet(replace));
    package.setCommand(parser.value(command));
    package.setCopyAhead(&copyAhead);
    bool installed = false;
    QObject::connect(&package, &PackageLoad::installFinished, &loop, [&installed, &loop](bool ok) {
        installed = ok;
        loop.quit();
    });
    package.startInstall();
    loop.exec();
    if (!installed && StopSignals::received() != 0)
        return finish(StopSignals::exitStatus(StopSignals::received()));
    if (!installed)
        return finish(failure(package.lastError()));
    say(stdout, twinFound ? tr("已替换“%1”。").arg(programName) : tr("已安装“%1”。").arg(programName));
    if (parser.isSet(command))
        tellAboutCommand(parser.value(command));
    return finish(Success);
}

} // namespace CommandLine
