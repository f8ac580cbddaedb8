#include "core.h"

#include <DGuiApplicationHelper>
#include <DSysInfo>

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QPainter>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QSvgRenderer>
#include <QXmlStreamReader>
#include <QtConcurrent>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

DCORE_USE_NAMESPACE
DGUI_USE_NAMESPACE

QDir Core::m_tmpDir;

namespace {

const int kShortCommandTimeout = 30000;
const int kMaxStartAttempts = 100;
const char kDefaultDevModeFlag[] = "/var/lib/deepin/developer-mode/enabled";

QString &devModeFlag()
{
    static QString path = QString::fromLatin1(kDefaultDevModeFlag);
    return path;
}

std::function<bool()> &communityQuery()
{
    static std::function<bool()> query = [] { return DSysInfo::isCommunityEdition(); };
    return query;
}

std::function<QString(const QString &, const QString &)> &openFileHandler()
{
    static std::function<QString(const QString &, const QString &)> handler;
    return handler;
}

void runShort(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(kShortCommandTimeout);
}

struct DirName
{
    QByteArray name;
    unsigned char type; // d_type: DT_REG, DT_DIR, DT_LNK, DT_UNKNOWN, ...
    ino_t inode;
};

// The names of `dir` in the order and selection of `ls` without options:
// no names beginning with a dot, sorted by strcoll under the current locale.
std::vector<DirName> lsNames(const QByteArray &dir)
{
    std::vector<DirName> names;
    DIR *handle = opendir(dir.constData());
    if (!handle)
        return names;
    while (const dirent *entry = readdir(handle)) {
        if (entry->d_name[0] != '.')
            names.push_back({QByteArray(entry->d_name), entry->d_type, entry->d_ino});
    }
    closedir(handle);
    std::sort(names.begin(), names.end(), [](const DirName &a, const DirName &b) {
        const int order = strcoll(a.name.constData(), b.name.constData());
        return order != 0 ? order < 0 : std::strcmp(a.name.constData(), b.name.constData()) < 0;
    });
    return names;
}

using DirKey = std::pair<dev_t, ino_t>;

bool statKey(const QByteArray &path, DirKey *key, bool *isDir, bool *isFile = nullptr)
{
    struct stat info;
    if (stat(path.constData(), &info) != 0)
        return false;
    *key = {info.st_dev, info.st_ino};
    *isDir = S_ISDIR(info.st_mode);
    if (isFile)
        *isFile = S_ISREG(info.st_mode);
    return true;
}

// The MIME database looks at no more than this many bytes.
const int kMagicBytes = 16384;

// Whether the content could be an XML document: '<' first, after an optional byte-order mark and
// blanks. Only such files need the MIME database, which is far slower than this look.
bool mayBeXml(const QByteArray &head)
{
    if (head.startsWith("\xfe\xff") || head.startsWith("\xff\xfe"))
        return true; // UTF-16: leave it to the database
    int i = head.startsWith("\xef\xbb\xbf") ? 3 : 0;
    while (i < head.size() && (head[i] == ' ' || head[i] == '\t' || head[i] == '\n' || head[i] == '\r'))
        ++i;
    return i < head.size() && head[i] == '<';
}

// The first bytes of a file, as many as the MIME database would look at; empty when it cannot be read.
// Most files are no XML: for them a few bytes are enough to tell.
QByteArray readHeadIfXml(const QByteArray &path)
{
    QByteArray head;
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return head;
    head.resize(kMagicBytes);
    int size = 0;
    int wanted = 64;
    while (size < wanted) {
        const ssize_t step = ::read(fd, head.data() + size, static_cast<size_t>(wanted - size));
        if (step < 0 && errno == EINTR)
            continue;
        if (step <= 0)
            break;
        size += static_cast<int>(step);
        if (size == 64 && wanted == 64) {
            if (!mayBeXml(QByteArray::fromRawData(head.constData(), size)))
                break;
            wanted = kMagicBytes;
        }
    }
    ::close(fd);
    head.resize(size);
    return mayBeXml(head) ? head : QByteArray();
}

Core::FileType kindOfType(const QString &name)
{
    static const struct
    {
        const char *name;
        Core::FileType type;
    } table[] = {
        {"application/vnd.appimage", Core::AppImageFile},
        {"application/x-iso9660-appimage", Core::IsoAppImageFile},
        {"image/svg+xml", Core::SvgFile},
        {"image/png", Core::PngFile},
        {"application/xml", Core::XmlFile},
        {"inode/directory", Core::Directory},
    };
    for (const auto &row : table) {
        if (name == QLatin1String(row.name))
            return row.type;
    }
    return Core::OtherFile;
}

// A link may lead anywhere, the host's own folders included: the walk follows one only while its
// target stays inside the folder that is being listed.
bool staysInside(const QByteArray &path, const QByteArray &top)
{
    char *resolved = realpath(path.constData(), nullptr);
    if (!resolved)
        return false;
    const QByteArray target(resolved);
    free(resolved);
    return top == "/" || target == top || target.startsWith(top + '/');
}

// Whether Qt's debug stream would print the text in quotes unchanged.
bool isPlainAscii(const QString &text)
{
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u < 0x20 || u >= 0x7f || u == '"' || u == '\\')
            return false;
    }
    return true;
}

// The listing's log lines, one per entry, in Qt's debug formatting. Handing each line to the
// message handler on its own costs more than the walk itself, so a folder's lines go out together;
// the usual quoting looks at every character through Unicode tables, so plain names are put
// together directly.
class EntryLog
{
public:
    explicit EntryLog(const QString &dir) : m_dir(dir), m_dirIsPlain(isPlainAscii(dir)) {}
    ~EntryLog() { flush(); }

    void add(const QString &name)
    {
        if (!m_lines.isEmpty())
            m_lines += QLatin1Char('\n');
        if (m_dirIsPlain && isPlainAscii(name)) {
            m_lines +=
                QLatin1String("dir \"") + m_dir + QLatin1String("\" filename \"") + name + QLatin1Char('"');
        } else {
            QString line;
            QDebug(&line) << "dir" << m_dir << "filename" << name;
            m_lines += line.trimmed();
        }
    }
    void flush()
    {
        if (!m_lines.isEmpty())
            qDebug().noquote() << m_lines;
        m_lines.clear();
    }

private:
    QString m_dir;
    bool m_dirIsPlain;
    QString m_lines;
};

struct Entry
{
    QString path;
    QByteArray native;
    bool isDir;
    bool isFile;
    bool selected;
};

// Whether a file is of the kind `filter`, read from its content.
bool hasKind(const Entry &entry, Core::FileType filter)
{
    if (filter != Core::XmlFile)
        return Core::getFileType(entry.path) == filter;
    if (!entry.isFile)
        return false;
    const QByteArray head = readHeadIfXml(entry.native);
    return !head.isEmpty() && kindOfType(QMimeDatabase().mimeTypeForData(head).name()) == Core::XmlFile;
}

struct Walk
{
    Core::FileType filter;
    bool recursive;
    bool needKind;
    QByteArray top;
    std::set<DirKey> visited;
    std::deque<Entry> entries; // a deque: classifying tasks hold on to its elements while it grows
    std::vector<Entry *> pending;
    QList<QFuture<void>> classifying;
};

// Files per classifying task: enough that handing them over costs little.
const size_t kClassifyBatch = 512;

// Hands the files gathered so far to the pool, to be classified while the walk goes on.
void classifyLater(Walk &state)
{
    if (state.pending.empty())
        return;
    const Core::FileType filter = state.filter;
    state.classifying << QtConcurrent::run([files = std::move(state.pending), filter] {
        for (Entry *file : files)
            file->selected = hasKind(*file, filter);
    });
    state.pending.clear();
}

// Lists in `ls` order, each folder's entries right after the folder. Kinds come from the
// directory itself where it knows them, otherwise from stat. Reading contents is what costs, so
// files are classified on the pool, in batches, while the walk goes on.
void walk(const QString &dir, const QByteArray &nativeDir, dev_t device, Walk &state)
{
    const bool classify = state.filter != Core::OtherFile && state.filter != Core::Directory;
    EntryLog log(dir);
    for (const DirName &raw : lsNames(nativeDir)) {
        const QString name = QFile::decodeName(raw.name);
        log.add(name);
        QString path = dir + QLatin1Char('/') + name;
        path.replace(QLatin1String("//"), QLatin1String("/"));
        if (!state.needKind) {
            state.entries.push_back({path, QByteArray(), false, false, true});
            continue;
        }
        QByteArray native = nativeDir + '/' + raw.name;
        bool isDir = false;
        bool isFile = raw.type == DT_REG;
        DirKey key{};
        if (raw.type == DT_DIR) {
            // A real folder of the tree: its device is its parent's, its inode the directory's own.
            isDir = true;
            key = {device, raw.inode};
        } else if (raw.type == DT_LNK || raw.type == DT_UNKNOWN) {
            statKey(native, &key, &isDir, &isFile);
        }
        const bool selected = state.filter == Core::OtherFile || (state.filter == Core::Directory && isDir);
        state.entries.push_back({path, native, isDir, isFile, selected});
        if (classify && !isDir) {
            state.pending.push_back(&state.entries.back());
            if (state.pending.size() >= kClassifyBatch)
                classifyLater(state);
        }
        const bool isLink = raw.type == DT_LNK || raw.type == DT_UNKNOWN;
        // A link back to a folder already listed would make the walk endless.
        if (state.recursive && isDir && (!isLink || staysInside(native, state.top)) &&
            state.visited.insert(key).second) {
            log.flush(); // the folder's own lines come before those of its contents
            walk(path, native, key.first, state);
        }
    }
}

QString unescapeDesktopValue(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (int i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            out.append(c);
            continue;
        }
        const QChar next = value.at(++i);
        switch (next.unicode()) {
        case 's':
            out.append(QLatin1Char(' '));
            break;
        case 'n':
            out.append(QLatin1Char('\n'));
            break;
        case 't':
            out.append(QLatin1Char('\t'));
            break;
        case 'r':
            out.append(QLatin1Char('\r'));
            break;
        case '\\':
            out.append(QLatin1Char('\\'));
            break;
        default:
            out.append(c);
            out.append(next);
        }
    }
    return out;
}

// Starting fusermount costs more than a look at the folder: only a folder on another device than
// its parent, or one that cannot be looked at (a FUSE server that went away), can be a mount.
bool mayBeMountPoint(const QByteArray &path)
{
    struct stat folder;
    if (stat(path.constData(), &folder) != 0)
        return errno != ENOENT;
    struct stat parent;
    if (stat((path + "/..").constData(), &parent) != 0)
        return true;
    return folder.st_dev != parent.st_dev;
}

} // namespace

Core::Core(QObject *parent) : QObject(parent) {}

void Core::setDevModeFlagPath(const QString &path)
{
    devModeFlag() = path;
}

QString Core::devModeFlagPath()
{
    return devModeFlag();
}

void Core::setCommunityEditionQuery(std::function<bool()> query)
{
    communityQuery() = std::move(query);
}

void Core::setOpenFileHandler(std::function<QString(const QString &, const QString &)> handler)
{
    openFileHandler() = std::move(handler);
}

bool Core::isUOSDevMode()
{
    QFile flag(devModeFlag());
    const QString text = flag.open(QIODevice::ReadOnly) ? QString::fromUtf8(flag.readAll()) : QString();
    if (communityQuery()())
        return true;
    return text.startsWith(QLatin1Char('1'));
}

bool Core::init()
{
    const QString temp = QDir::tempPath();
    // Qt gives an empty path for a TMPDIR that does not exist; the current folder must not stand in for it.
    if (temp.isEmpty()) {
        qDebug() << "ERROR:临时文件及创建失败";
        return false;
    }
    const QStringList entries = lsDir(temp, OtherFile, NotRecursive);
    qDebug() << entries;

    int n = 1;
    while (n <= entries.size() && entries.contains(temp + QStringLiteral("/Orvexa_") + QString::number(n)))
        ++n;
    // Only the user may enter: the package unpacked there may hold device nodes and set-user-ID files.
    // A run started at the same moment may take the number first; then the next free one is taken.
    QString name;
    for (int attempt = 0;; ++attempt, ++n) {
        name = QStringLiteral("Orvexa_") + QString::number(n);
        if (::mkdir(QFile::encodeName(temp + QLatin1Char('/') + name).constData(), 0700) == 0)
            break;
        if (errno != EEXIST || attempt == kMaxStartAttempts) {
            qDebug() << "ERROR:临时文件及创建失败";
            return false;
        }
    }

    const QString appimages = dataHome().path() + QStringLiteral("/appimages");
    // Entries installed on the very first start point at the script, so its folder must exist now.
    QDir().mkpath(appimages);
    const QString script = appimages + QStringLiteral("/runapp.py");
    QFile::remove(script);
    QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/runapp.py"), script);

    m_tmpDir = QDir(temp + QLatin1Char('/') + name);
    QDir::setCurrent(m_tmpDir.path());
    autoRemoveApp();
    return true;
}

QDir Core::tmpDir()
{
    return m_tmpDir;
}

QDir Core::appRootDir()
{
    return QDir(m_tmpDir.path() + QStringLiteral("/squashfs-root"));
}

QStringList Core::env(const QString &name)
{
    QString value = QProcessEnvironment::systemEnvironment().value(name);
    if (name == QLatin1String("XDG_DATA_HOME") && value.isEmpty())
        value = QDir::homePath() + QStringLiteral("/.local/share");
    return value.split(QLatin1Char(':'), Qt::KeepEmptyParts);
}

QDir Core::dataHome()
{
    return QDir(env(QStringLiteral("XDG_DATA_HOME")).first());
}

void Core::clearTmp(bool current)
{
    const QString fusermount = QStringLiteral("fusermount");
    if (current) {
        const QString root = appRootDir().path();
        if (mayBeMountPoint(QFile::encodeName(root)))
            runShort(fusermount, {QStringLiteral("-u"), root});
        QDir(root).removeRecursively();
        return;
    }
    const QString temp = QDir::tempPath();
    for (int n = 1;; ++n) {
        const QString root =
            temp + QStringLiteral("/Orvexa_") + QString::number(n) + QStringLiteral("/squashfs-root");
        runShort(fusermount, {QStringLiteral("-u"), root});
        if (!isExist(root))
            break;
    }
    const QStringList runs = QDir(temp).entryList(
        {QStringLiteral("Orvexa_*")}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &run : runs) {
        const QString path = temp + QLatin1Char('/') + run;
        const QFileInfo info(path);
        if (info.isDir() && !info.isSymLink())
            QDir(path).removeRecursively();
        else
            QFile::remove(path);
    }
}

void Core::autoRemoveApp()
{
    const QString home = dataHome().path();
    const QString packageDir = home + QStringLiteral("/appimages");
    const QString entryDir = home + QStringLiteral("/applications");
    if (!QDir(packageDir).exists())
        return;
    const QStringList files = QDir(packageDir).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    if (files.isEmpty())
        return;

    // Every entry is read once, on the first package that needs it.
    bool entriesRead = false;
    QSet<QString> referenced;
    for (const QString &file : files) {
        const QString package = packageDir + QLatin1Char('/') + file;
        const FileType kind = getFileType(package);
        if (kind != AppImageFile && kind != IsoAppImageFile)
            continue;
        if (!entriesRead) {
            if (!QDir(entryDir).exists())
                return;
            // System entries too: a dangling link or a fifo named *.desktop is an entry we cannot read.
            const QStringList entries = QDir(entryDir).entryList(QDir::Files | QDir::System);
            if (entries.isEmpty())
                return;
            for (const QString &entry : entries) {
                const QString entryPath = entryDir + QLatin1Char('/') + entry;
                if (!entryPath.endsWith(QLatin1String(".desktop")))
                    continue;
                bool ok = QFileInfo(entryPath).isFile();
                const QString exec =
                    ok ? readDesktopEntryValue(entryPath, QStringLiteral("Exec"), &ok) : QString();
                // An entry we cannot read may name any package: delete nothing this time.
                if (!ok)
                    return;
                for (const QString &word : splitExec(exec))
                    referenced.insert(word);
            }
            entriesRead = true;
        }
        if (!referenced.contains(package)) {
            qDebug() << "Remove:" << package;
            QFile::remove(package);
        }
    }
}

Core::FileType Core::getFileType(const QString &path)
{
    QMimeDatabase db;
    return kindOfType(db.mimeTypeForFile(path, QMimeDatabase::MatchContent).name());
}

QStringList Core::lsDir(const QString &dir, FileType filter, LsDirOption option)
{
    Walk state{
        filter, option == Recursive, filter != OtherFile || option == Recursive, QByteArray(), {}, {}, {},
        {}};
    DirKey key{};
    bool isDir = false;
    const QByteArray nativeDir = QFile::encodeName(dir);
    if (statKey(nativeDir, &key, &isDir) && isDir)
        state.visited.insert(key);
    char *resolved = realpath(nativeDir.constData(), nullptr);
    state.top = resolved ? QByteArray(resolved) : nativeDir;
    free(resolved);

    walk(dir, nativeDir, key.first, state);
    classifyLater(state);
    for (QFuture<void> &task : state.classifying)
        task.waitForFinished();
    QStringList result;
    for (const Entry &entry : state.entries) {
        if (entry.selected)
            result.append(entry.path);
    }
    return result;
}

bool Core::isExist(const QString &path)
{
    // Non-blocking, so that a fifo where a file is expected cannot hang the caller.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

QString Core::openFile(const QString &caption, const QString &filter)
{
    if (openFileHandler())
        return openFileHandler()(caption, filter);
    return QFileDialog::getOpenFileName(nullptr, caption, QDir::homePath(), filter);
}

QString Core::escapeDesktopValue(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\':
            out.append(QLatin1String("\\\\"));
            break;
        case '\n':
            out.append(QLatin1String("\\n"));
            break;
        case '\t':
            out.append(QLatin1String("\\t"));
            break;
        case '\r':
            out.append(QLatin1String("\\r"));
            break;
        default:
            out.append(c);
        }
    }
    // Readers drop blanks right after the "="; only an escaped one survives.
    if (out.startsWith(QLatin1Char(' ')))
        out.replace(0, 1, QStringLiteral("\\s"));
    return out;
}

QString Core::mkDesktop(const QString &name, const QString &icon, const QString &exec,
                        const QString &categories)
{
    QString text;
    text += QLatin1String("[Desktop Entry]\n");
    text += QLatin1String("Encoding=UTF-8\n");
    text += QLatin1String("Type=Application\n");
    text += QLatin1String("Name=") + escapeDesktopValue(name) + QLatin1Char('\n');
    text += QLatin1String("Icon=") + escapeDesktopValue(icon) + QLatin1Char('\n');
    text += QLatin1String("Categories=") + escapeDesktopValue(categories) + QLatin1Char('\n');
    text += QLatin1String("Exec=") + escapeDesktopValue(exec) + QLatin1Char('\n');
    return text;
}

QString Core::mkDesktop(const QString &name, const QString &icon, const QString &exec, Categories category)
{
    static const char *const texts[] = {"Other",       "Chat",   "Audio",  "AudioVideo",
                                        "Graphics",    "Game",   "Office", "Translation",
                                        "Development", "System", "Network"};
    const int index = static_cast<int>(category);
    const QString text = index >= 0 && index <= Network ? QLatin1String(texts[index]) : QString();
    return mkDesktop(name, icon, exec, text);
}

QString Core::quoteExecArg(const QString &arg)
{
    static const QString reserved = QStringLiteral(" \t\n\r\"'\\><~|&;$*?#()`");
    bool needsQuotes = arg.isEmpty();
    for (const QChar c : arg) {
        if (reserved.contains(c)) {
            needsQuotes = true;
            break;
        }
    }
    QString out;
    if (needsQuotes)
        out.append(QLatin1Char('"'));
    for (const QChar c : arg) {
        if (c == QLatin1Char('%')) {
            out.append(QLatin1String("%%"));
            continue;
        }
        if (needsQuotes && (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
                            c == QLatin1Char('\\')))
            out.append(QLatin1Char('\\'));
        out.append(c);
    }
    if (needsQuotes)
        out.append(QLatin1Char('"'));
    return out;
}

QStringList Core::splitExec(const QString &exec)
{
    QStringList args;
    QString current;
    bool inArg = false;
    bool quoted = false;
    for (int i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (c == QLatin1Char('%') && i + 1 < exec.size() && exec.at(i + 1) == QLatin1Char('%')) {
            current.append(c);
            inArg = true;
            ++i;
        } else if (quoted) {
            if (c == QLatin1Char('\\') && i + 1 < exec.size())
                current.append(exec.at(++i));
            else if (c == QLatin1Char('"'))
                quoted = false;
            else
                current.append(c);
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')) {
            if (inArg)
                args.append(current);
            current.clear();
            inArg = false;
        } else if (c == QLatin1Char('"')) {
            quoted = true;
            inArg = true;
        } else {
            current.append(c);
            inArg = true;
        }
    }
    if (inArg)
        args.append(current);
    return args;
}

QString Core::readDesktopEntryValue(const QString &path, const QString &key, bool *ok)
{
    QFile file(path);
    const bool opened = file.open(QIODevice::ReadOnly);
    if (ok)
        *ok = opened;
    if (!opened)
        return QString();
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    bool inMainGroup = false;
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.startsWith(QLatin1Char('['))) {
            inMainGroup = line.trimmed() == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inMainGroup || line.startsWith(QLatin1Char('#')))
            continue;
        const int equals = line.indexOf(QLatin1Char('='));
        if (equals < 0 || line.left(equals).trimmed() != key)
            continue;
        QString value = line.mid(equals + 1);
        while (value.startsWith(QLatin1Char(' ')) || value.startsWith(QLatin1Char('\t')))
            value.remove(0, 1);
        return unescapeDesktopValue(value);
    }
    return QString();
}

MimeInfo Core::loadMineInfo(const QString &path)
{
    MimeInfo info;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return info;
    QXmlStreamReader reader(&file);
    while (!reader.atEnd() && !reader.isStartElement())
        reader.readNext();
    const QString root = reader.isStartElement() ? reader.name().toString() : QString();
    if (root != QLatin1String("mime-type") && root != QLatin1String("mime-info")) {
        qDebug() << root + QStringLiteral(":Not");
        return info;
    }
    while (!reader.atEnd()) {
        if (reader.isStartElement()) {
            const QStringRef name = reader.name();
            const QXmlStreamAttributes attributes = reader.attributes();
            if (name == QLatin1String("mime-type") && attributes.hasAttribute(QStringLiteral("type")))
                info.type = attributes.value(QStringLiteral("type")).toString().split(QLatin1Char('/'));
            if (name == QLatin1String("glob") && attributes.hasAttribute(QStringLiteral("pattern")))
                info.pattern = attributes.value(QStringLiteral("pattern")).toString();
            if (name == QLatin1String("icon") && attributes.hasAttribute(QStringLiteral("name")))
                info.icon = attributes.value(QStringLiteral("name")).toString();
            else if (name == QLatin1String("generic-icon") && attributes.hasAttribute(QStringLiteral("name")))
                info.icon = attributes.value(QStringLiteral("name")).toString();
            if (name == QLatin1String("comment"))
                info.comment = reader.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        }
        reader.readNext();
    }
    info.path = path;
    return info;
}

QFont Core::font(FontType type)
{
    QFont font;
    if (type == TitleFont)
        font.setPointSize(24);
    else if (type == TextFont)
        font.setPointSize(12);
    return font;
}

QColor Core::highlightColor(int alpha)
{
    QColor color = DGuiApplicationHelper::instance()->applicationPalette().highlight().color();
    color.setAlpha(alpha);
    return color;
}

QColor Core::pixmapMainColor(QPixmap pixmap, float factor)
{
    const int width = pixmap.width();
    const int height = pixmap.height();
    const QImage image = pixmap.toImage();
    qint64 red = 0, green = 0, blue = 0, alpha = 0;
    qint64 samples = 0;
    for (int x = 0; x < width; x += 5) {
        for (int y = 0; y < height; y += 5) {
            if (!image.valid(x, y))
                continue;
            const QRgb pixel = image.pixel(x, y);
            red += qRed(pixel);
            green += qGreen(pixel);
            blue += qBlue(pixel);
            alpha += 255;
            ++samples;
        }
    }
    // Nothing to average: a neutral grey still gives a visible shadow.
    if (samples == 0)
        return QColor(128, 128, 128, 255);
    const auto component = [&](qint64 sum) {
        const float value = static_cast<float>(sum) * factor / static_cast<float>(samples);
        return qBound(0, static_cast<int>(value), 255);
    };
    return QColor(component(red), component(green), component(blue), static_cast<int>(alpha / samples));
}

QImage Core::renderSvg(const QString &path, int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    image.fill(Qt::transparent);
    QSvgRenderer renderer(path);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(0, 0, width, height));
    return image;
}

QPixmap Core::loadSvg(const QString &path, int width, int height)
{
    return QPixmap::fromImage(renderSvg(path, width, height));
}

qint64 Core::elfPayloadOffset(const QByteArray &header)
{
    if (header.size() < 16 || !header.startsWith("\x7f"
                                                 "ELF"))
        return -1;
    const auto *bytes = reinterpret_cast<const uchar *>(header.constData());
    const uchar elfClass = bytes[4];
    const uchar byteOrder = bytes[5];
    if (byteOrder != 1 && byteOrder != 2)
        return -1;
    const bool little = byteOrder == 1;
    const auto u16 = [&](int at) -> quint64 {
        return little ? qFromLittleEndian<quint16>(bytes + at) : qFromBigEndian<quint16>(bytes + at);
    };
    const auto u32 = [&](int at) -> quint64 {
        return little ? qFromLittleEndian<quint32>(bytes + at) : qFromBigEndian<quint32>(bytes + at);
    };
    const auto u64 = [&](int at) -> quint64 {
        return little ? qFromLittleEndian<quint64>(bytes + at) : qFromBigEndian<quint64>(bytes + at);
    };
    quint64 tableOffset = 0, entrySize = 0, entries = 0;
    if (elfClass == 1 && header.size() >= 52) {
        tableOffset = u32(0x20);
        entrySize = u16(0x2E);
        entries = u16(0x30);
    } else if (elfClass == 2 && header.size() >= 64) {
        tableOffset = u64(0x28);
        entrySize = u16(0x3A);
        entries = u16(0x3C);
    } else {
        return -1;
    }
    const quint64 tableSize = entrySize * entries; // at most 2^32, cannot overflow
    const quint64 limit = static_cast<quint64>(std::numeric_limits<qint64>::max());
    if (tableOffset > limit - tableSize)
        return -1;
    return static_cast<qint64>(tableOffset + tableSize);
}
