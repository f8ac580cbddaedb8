// SPDX-License-Identifier: GPL-3.0-or-later
#include "listing.h"

#include <QDebug>
#include <QFile>
#include <QFuture>
#include <QMimeDatabase>
#include <QtConcurrent>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace Listing {

namespace {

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
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return names;
    // Read straight into the stack: opendir allocates 32 KiB for every folder, and over thousands of
    // folders that cost more in page faults than reading them.
    alignas(dirent64) char buffer[32768];
    for (;;) {
        const ssize_t got = ::getdents64(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        for (ssize_t at = 0; at < got;) {
            const auto *entry = reinterpret_cast<const dirent64 *>(buffer + at);
            at += entry->d_reclen;
            if (entry->d_name[0] != '.')
                names.push_back({QByteArray(entry->d_name), entry->d_type, entry->d_ino});
        }
    }
    ::close(fd);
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

Kind kindOfType(const QString &name)
{
    static const struct
    {
        const char *name;
        Kind type;
    } table[] = {
        {"application/vnd.appimage", AppImage},
        {"application/x-iso9660-appimage", IsoAppImage},
        {"image/svg+xml", Svg},
        {"image/png", Png},
        {"application/xml", Xml},
        {"inode/directory", Directory},
    };
    for (const auto &row : table) {
        if (name == QLatin1String(row.name))
            return row.type;
    }
    return Other;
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
bool hasKind(const Entry &entry, Kind filter)
{
    if (filter != Xml)
        return kindOf(entry.path) == filter;
    if (!entry.isFile)
        return false;
    const QByteArray head = readHeadIfXml(entry.native);
    return !head.isEmpty() && kindOfType(QMimeDatabase().mimeTypeForData(head).name()) == Xml;
}

struct Walk
{
    Kind filter;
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
    const Kind filter = state.filter;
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
    const bool classify = state.filter != Other && state.filter != Directory;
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
        const bool selected = state.filter == Other || (state.filter == Directory && isDir);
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

} // namespace

Kind kindOf(const QString &path)
{
    QMimeDatabase db;
    const QString type = db.mimeTypeForFile(path, QMimeDatabase::MatchContent).name();
    const Kind kind = kindOfType(type);
    // Packaging tools of the first format did not always write its magic bytes ("AI\1" at 8): the
    // database then sees a program or a disc image. The layout tells it still, an ISO 9660 image
    // whose system area begins with an ELF header.
    if (kind == Other &&
        (type == QLatin1String("application/x-executable") ||
         type == QLatin1String("application/x-sharedlib") || type == QLatin1String("application/x-cd-image")))
        return isElfInIso(path) ? IsoAppImage : Other;
    return kind;
}

bool isElfInIso(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.read(4).startsWith("\x7f"
                                                                    "ELF"))
        return false;
    // The primary volume descriptor: sector 16, its standard identifier after the type byte.
    return file.seek(16 * 2048 + 1) && file.read(5) == "CD001";
}

QStringList list(const QString &dir, Kind filter, bool recursive)
{
    Walk state{filter, recursive, filter != Other || recursive, QByteArray(), {}, {}, {}, {}};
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

bool canOpen(const QString &path)
{
    // Non-blocking, so that a fifo where a file is expected cannot hang the caller.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

} // namespace Listing
