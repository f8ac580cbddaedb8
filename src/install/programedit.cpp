// SPDX-License-Identifier: GPL-3.0-or-later
#include "programedit.h"

#include "commandlauncher.h"
#include "core.h"
#include "datahomelock.h"
#include "desktopdatabase.h"
#include "desktopentry.h"
#include "fileops.h"
#include "installation.h"
#include "installedentry.h"
#include "launchercategories.h"
#include "shortcommand.h"
#include "systemtools.h"
#include "transaction.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <cerrno>
#include <unistd.h>

namespace {

const QString kMainGroup = QStringLiteral("Desktop Entry");

// Entries are a few kilobytes; one larger than this could not be written back whole.
constexpr qint64 kEntryLimit = 1 << 20;

bool taken(const QString &path)
{
    return QFileInfo::exists(path) || QFileInfo(path).isSymLink();
}

// The entry without the translations of its name: they would show instead of the name the user gave.
QByteArray withoutNameTranslations(QByteArray text)
{
    // A locale written twice is listed once; the next round takes the second.
    for (;;) {
        const auto translations =
            DesktopEntry::File::parse(text).translations(kMainGroup, QStringLiteral("Name"));
        const QByteArray before = text;
        for (const auto &translation : translations)
            text = InstalledEntry::withMainKey(text, QStringLiteral("Name[%1]").arg(translation.first),
                                               QString());
        if (translations.isEmpty() || text == before)
            return text;
    }
}

// `current` with what `wanted` changed of `read`, each setting (and each variable) on its own.
LaunchSettings mergedSettings(const LaunchSettings &read, const LaunchSettings &wanted,
                              const LaunchSettings &current)
{
    LaunchSettings merged = current;
    if (wanted.learnWindowClass != read.learnWindowClass)
        merged.learnWindowClass = wanted.learnWindowClass;
    if (wanted.realHome != read.realHome)
        merged.realHome = wanted.realHome;
    if (wanted.noSandbox != read.noSandbox)
        merged.noSandbox = wanted.noSandbox;
    if (wanted.preferNonDefaultGpu != read.preferNonDefaultGpu)
        merged.preferNonDefaultGpu = wanted.preferNonDefaultGpu;
    if (wanted.arguments != read.arguments)
        merged.arguments = wanted.arguments;
    for (auto it = read.environment.cbegin(); it != read.environment.cend(); ++it) {
        if (!wanted.environment.contains(it.key()))
            merged.environment.remove(it.key());
    }
    for (auto it = wanted.environment.cbegin(); it != wanted.environment.cend(); ++it) {
        if (read.environment.value(it.key()) != it.value() || !read.environment.contains(it.key()))
            merged.environment.insert(it.key(), it.value());
    }
    return merged;
}

} // namespace

ProgramEdit::ProgramEdit(const DataHome &layout, const InstalledProgram &program, const Change &change,
                         const std::optional<LaunchSettings> &settingsRead)
    : m_layout(layout), m_program(program), m_change(change), m_settingsRead(settingsRead)
{}

bool ProgramEdit::apply(const DataHome &layout, const InstalledProgram &program, const Change &change,
                        QString *error, const std::optional<LaunchSettings> &settingsRead)
{
    ProgramEdit edit(layout, program, change, settingsRead);
    const bool done = edit.run();
    if (error)
        *error = edit.m_error;
    return done;
}

bool ProgramEdit::fail(const QString &reason)
{
    m_error = reason;
    return false;
}

bool ProgramEdit::run()
{
    if (!checkChange())
        return false;
    if (m_change.name.isNull() && m_change.icon.isNull() && m_change.categoryKey.isNull() &&
        m_change.command.isNull() && !m_change.settings)
        return true;
    // Not while an install, update or uninstall changes the same files.
    DataHomeLock lock(m_layout);
    if (!lock.lock()) {
        qDebug() << "EDIT-ERROR:锁定数据目录" << lock.error();
        return fail(lock.error());
    }
    if (Transaction::recover(m_layout, Transaction::Scope::Journals))
        InstalledPrograms::refreshDatabases(m_layout);
    // What the list showed may be older than what another operation has written since.
    if (!readCurrent() || !checkName())
        return false;

    // Every step is written down before it is taken; until the entry is written, a failure or a
    // crash that the next start finds takes back the icon copy and the record.
    Transaction transaction(m_layout);
    QString iconValue;
    if (!m_change.icon.isNull() && !placeIcon(transaction, &iconValue))
        return false;
    QString command = m_record.command;
    if (!m_change.command.isNull() && !placeCommand(transaction, &command))
        return false;

    InstallRecord record = m_record;
    if (!m_change.name.isNull())
        record.name = m_name;
    if (!m_change.icon.isNull()) {
        // Only a copy of its own is the record's, to be deleted with the program.
        if (!m_madeIcon.isEmpty())
            record.icon = m_madeIcon;
        else if (iconValue != m_record.icon)
            record.icon.clear();
    }
    record.command = command;
    if (m_change.settings)
        record.settings = m_settingsRead
                              ? mergedSettings(*m_settingsRead, *m_change.settings, m_record.settings)
                              : *m_change.settings;
    if (!writeRecord(record, transaction))
        return false;
    // A command renamed or taken off PATH: the old launcher goes, while it still starts this program.
    if (!m_record.command.isEmpty() && m_record.command != command &&
        CommandLauncher::packageOf(m_record.command) == m_current.package &&
        !transaction.willRemoveAfterwards({m_record.command})) {
        qDebug() << "EDIT-ERROR:删除旧命令" << transaction.error();
        return fail(transaction.error());
    }
    // The old copy goes once the entry no longer names it, unless an older install's entry shares it.
    if (!m_record.icon.isEmpty() && m_record.icon != record.icon &&
        !InstalledPrograms::iconNamedByAnEntry(m_layout, m_record.icon, m_program.entry) &&
        !transaction.willRemoveAfterwards({m_record.icon})) {
        qDebug() << "EDIT-ERROR:删除旧图标" << transaction.error();
        return fail(transaction.error());
    }

    const QByteArray text = editedEntry(iconValue, record.settings);
    qDebug() << "----Desktop----\n" << QString::fromUtf8(text) << "-------------\n";
    // Writing the entry makes the change visible: from here on it is done.
    if (!writeEntry(text, transaction))
        return false;
    transaction.finish();
    refreshDesktopDatabase(text);
    return true;
}

bool ProgramEdit::checkChange()
{
    if (!m_change.name.isNull()) {
        m_name = DesktopEntry::plainText(m_change.name);
        if (m_name.isEmpty()) {
            qDebug() << "EDIT-ERROR:名称为空";
            return fail(tr("软件名称不能为空。"));
        }
    }
    // Each of our keys is the one freedesktop category that maps onto itself.
    const QString &key = m_change.categoryKey;
    if (!key.isNull() && !key.isEmpty() && LauncherCategories::keyFor({key}) != key) {
        qDebug() << "EDIT-ERROR:未知类别" << key;
        return fail(tr("没有名为“%1”的软件类别。").arg(key));
    }
    if (m_change.settings) {
        for (auto it = m_change.settings->environment.cbegin(); it != m_change.settings->environment.cend();
             ++it) {
            if (!LaunchSettings::isVariableName(it.key())) {
                qDebug() << "EDIT-ERROR:环境变量名称" << it.key();
                return fail(tr("“%1”不是环境变量的名称：名称只能由字母、数字和下划线组成。").arg(it.key()));
            }
        }
    }
    if (!m_change.command.isEmpty() && !CommandLauncher::isValidName(m_change.command)) {
        qDebug() << "EDIT-ERROR:命令名称" << m_change.command;
        return fail(CommandLauncher::nameRule(m_change.command));
    }
    if (!m_change.command.isEmpty() && CommandLauncher::isReserved(m_change.command)) {
        qDebug() << "EDIT-ERROR:命令名称" << m_change.command;
        return fail(CommandLauncher::reservedRule(m_change.command));
    }
    const QString &icon = m_change.icon;
    if (!icon.isNull()) {
        if (icon.trimmed().isEmpty()) {
            qDebug() << "EDIT-ERROR:图标为空";
            return fail(tr("请选择一个图标文件，或输入图标主题中的图标名称。"));
        }
        // As on the command line: a path is a file, anything else the name of a theme's icon.
        if (icon.contains(QLatin1Char('/'))) {
            if (!QFileInfo(icon).isFile() || !QFileInfo(icon).isReadable()) {
                qDebug() << "EDIT-ERROR:读取图标文件" << icon;
                return fail(tr("无法读取图标文件 %1。").arg(icon));
            }
            const Core::FileType kind = Core::getFileType(icon);
            if (kind != Core::PngFile && kind != Core::SvgFile) {
                qDebug() << "EDIT-ERROR:图标文件不是图片" << icon;
                return fail(tr("图标文件 %1 不是 PNG 或 SVG 图片。").arg(icon));
            }
        }
    }
    return true;
}

bool ProgramEdit::readCurrent()
{
    const QString &path = m_program.entry;
    if (!taken(path)) {
        qDebug() << "EDIT-ERROR:程序已卸载" << path;
        return fail(tr("“%1”已被卸载。").arg(m_program.name));
    }
    // Only a plain file: opening a named pipe in the entry's place would block.
    QFile entry(path);
    if (!QFileInfo(path).isFile() || !entry.open(QIODevice::ReadOnly)) {
        const int error = errno;
        qDebug() << "EDIT-ERROR:读取快捷方式" << path;
        return fail(tr("无法读取快捷方式 %1：%2。").arg(path, FileOps::errorText(error)));
    }
    m_entryText = entry.read(kEntryLimit + 1);
    if (m_entryText.size() > kEntryLimit) {
        qDebug() << "EDIT-ERROR:快捷方式太大" << path;
        return fail(tr("快捷方式 %1 太大，无法编辑。").arg(path));
    }
    bool ours = false;
    m_current = InstalledPrograms::read(m_layout, path, QLocale().name(), &ours);
    if (!ours) {
        qDebug() << "EDIT-ERROR:快捷方式已改变" << path;
        return fail(tr("快捷方式 %1 已不再启动“%2”，请重新打开程序列表。").arg(path, m_program.name));
    }
    // An update since may have given the program another package copy: the change is made to the
    // program as it is now, which the same entry still starts.
    if (m_current.package != m_program.package)
        qDebug() << "Edit of the copy installed since:" << m_program.package << m_current.package;
    // What icon copy the program owns only the record tells; without it an edit would leak one.
    bool exists = false;
    bool readable = false;
    m_record = InstalledPrograms::readRecord(m_layout, m_current.package, &exists, &readable);
    const QString record = m_layout.recordFile(QFileInfo(m_current.package).fileName());
    if (!exists) {
        qDebug() << "EDIT-ERROR:没有安装记录" << record;
        return fail(tr("“%1”没有安装记录（它是由旧版本安装的），因此无法编辑。重新安装后即可编辑。")
                        .arg(m_program.name));
    }
    if (!readable) {
        qDebug() << "EDIT-ERROR:读取安装记录" << record;
        return fail(tr("无法读取安装记录 %1。").arg(record));
    }
    return true;
}

bool ProgramEdit::checkName()
{
    if (m_change.name.isNull())
        return true;
    // The entry keeps its file name; the name must still not be another program's, whose entry
    // the next install of that name would replace.
    const QString fileName = InstalledEntry::fileName(m_name);
    if (fileName.isEmpty()) {
        qDebug() << "EDIT-ERROR:名称不能用作文件名" << m_name;
        return fail(tr("软件名称“%1”不能用作快捷方式的文件名，请换一个名称。").arg(m_name));
    }
    const QString entryOfName = m_layout.entryFile(fileName);
    bool found = false;
    const InstalledProgram other = InstalledPrograms::find(m_layout, m_name, QLocale().name(), &found);
    if ((entryOfName != m_program.entry && taken(entryOfName)) || (found && other.entry != m_program.entry)) {
        qDebug() << "EDIT-ERROR:已有同名程序" << m_name;
        return fail(tr("已经有名为“%1”的程序，请换一个名称。").arg(m_name));
    }
    return true;
}

bool ProgramEdit::placeIcon(Transaction &transaction, QString *iconValue)
{
    const QString &icon = m_change.icon;
    if (!icon.contains(QLatin1Char('/'))) {
        *iconValue = icon.trimmed();
        return true;
    }
    const QString source = QFileInfo(icon).absoluteFilePath();
    // A copy already among the icons, such as the one the program uses, serves as it is.
    if (QFileInfo(source).absolutePath() == m_layout.icons()) {
        *iconValue = source;
        return true;
    }
    // Named after the entry as an install names it, never after the picture: another program's
    // copy must never be changed.
    const QString suffix =
        Core::getFileType(source) == Core::SvgFile ? QStringLiteral(".svg") : QStringLiteral(".png");
    const QString base = QFileInfo(m_program.entry).completeBaseName();
    QString copy;
    for (int attempt = 1; attempt < 100 && (copy.isEmpty() || taken(copy)); ++attempt) {
        const QString stem = attempt == 1 ? base : base + QLatin1Char('-') + QString::number(attempt);
        copy = m_layout.icons() + QLatin1Char('/') + FileOps::fitFileName(stem, suffix) + suffix;
    }
    const auto cannot = [this, &copy](int error) {
        qDebug() << "EDIT-ERROR:复制图标文件" << copy;
        return fail(tr("无法保存图标 %1：%2。").arg(copy, FileOps::errorText(error)));
    };
    if (taken(copy))
        return cannot(EEXIST);
    // Not the source's permissions: a picture from a package often comes marked executable.
    if (!transaction.willCreate(missingFolders(m_layout.icons(), m_layout.root()) + QStringList{copy}) ||
        !QDir().mkpath(m_layout.icons()) || !FileOps::copyNew(source, copy, 0644))
        return cannot(errno);
    m_madeIcon = copy;
    *iconValue = copy;
    return true;
}

bool ProgramEdit::placeCommand(Transaction &transaction, QString *command)
{
    if (m_change.command.isEmpty()) {
        command->clear();
        return true;
    }
    *command = m_layout.commandFile(m_change.command);
    const QString home = m_record.home.isEmpty() ? m_current.home : m_record.home;
    return CommandLauncher::place(m_layout, transaction, *command, m_current.package, home, m_current.package,
                                  &m_error);
}

QByteArray ProgramEdit::editedEntry(const QString &iconValue, const LaunchSettings &settings) const
{
    QByteArray text = m_entryText;
    if (!m_change.name.isNull())
        text = withoutNameTranslations(InstalledEntry::withMainKey(text, QStringLiteral("Name"), m_name));
    if (!m_change.icon.isNull())
        text = InstalledEntry::withMainKey(text, QStringLiteral("Icon"), iconValue);
    if (!m_change.categoryKey.isNull()) {
        // The entry's categories are what the install kept of the package's own: they follow the
        // key again when it stays, and give way to it when it changes, as at the install.
        const QStringList current =
            DesktopEntry::File::parse(m_entryText).list(kMainGroup, QStringLiteral("Categories"));
        QString value = LauncherCategories::entryValue(m_change.categoryKey, current);
        // An empty value is written as the install writes it; a null one would remove the key.
        if (value.isNull())
            value = QStringLiteral("");
        text = InstalledEntry::withMainKey(text, QStringLiteral("Categories"), value);
    }
    // The one setting the desktop reads from the entry itself.
    if (settings.preferNonDefaultGpu != m_record.settings.preferNonDefaultGpu)
        text = InstalledEntry::withMainKey(text, QStringLiteral("PrefersNonDefaultGPU"),
                                           settings.preferNonDefaultGpu ? QStringLiteral("true") : QString());
    return text;
}

bool ProgramEdit::writeRecord(const InstallRecord &record, Transaction &transaction)
{
    // The old record stays reachable under a second name until the entry is written.
    const QString path = m_layout.recordFile(QFileInfo(m_current.package).fileName());
    const QString backup = m_layout.packages() + QStringLiteral("/.orvexa-old-") +
                           QString::number(QCoreApplication::applicationPid()) + QStringLiteral("-record");
    QFile::remove(backup);
    const bool kept = transaction.willReplace(path, backup) &&
                      ::link(QFile::encodeName(path).constData(), QFile::encodeName(backup).constData()) == 0;
    if (!kept || !InstalledPrograms::writeRecord(m_layout, record)) {
        const int error = errno;
        qDebug() << "EDIT-ERROR:写入安装记录" << path;
        return fail(tr("无法写入安装记录 %1：%2。").arg(path, FileOps::errorText(error)));
    }
    return true;
}

bool ProgramEdit::writeEntry(const QByteArray &text, Transaction &transaction)
{
    if (!transaction.willWriteEntry(m_program.entry, text)) {
        qDebug() << "EDIT-ERROR:写入快捷方式" << transaction.error();
        return fail(transaction.error());
    }
    if (!FileOps::writeReplacing(m_program.entry, text)) {
        const int error = errno;
        qDebug() << "EDIT-ERROR:写入快捷方式" << m_program.entry;
        return fail(tr("无法写入快捷方式 %1：%2。").arg(m_program.entry, FileOps::errorText(error)));
    }
    return true;
}

void ProgramEdit::refreshDesktopDatabase(const QByteArray &text)
{
    // The entry's types are as they were; the cache is brought up to date should it not say them.
    const QStringList mimeTypes =
        DesktopEntry::File::parse(text).list(kMainGroup, QStringLiteral("MimeType"));
    if (DesktopDatabase::updateEntry(m_layout.entries(), QFileInfo(m_program.entry).fileName(), mimeTypes))
        return;
    const ShortCommand::Result update =
        ShortCommand::run(SystemTools::path(QStringLiteral("update-desktop-database")), {m_layout.entries()});
    if (!update.ok)
        qDebug() << "EDIT-WARNING:更新桌面数据库" << update.standardError;
}
