// SPDX-License-Identifier: GPL-3.0-or-later
#include "squashfsimage.h"

#include "squashfspayload.h"

#include <QFile>
#include <QSet>
#include <QStringList>

#include <sqfs/block.h>
#include <sqfs/compressor.h>
#include <sqfs/data_reader.h>
#include <sqfs/dir.h>
#include <sqfs/dir_reader.h>
#include <sqfs/error.h>
#include <sqfs/inode.h>
#include <sqfs/io.h>
#include <sqfs/super.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace SquashfsPayload;

namespace {

// Opens the squashfs payload inside a package through libsquashfs, tells whether a path in it can
// be started, and writes the selected paths below a new root. open() builds the readers, and both
// program() and extractNeeded() call it when that has not been done. find() and readFolder() turn
// paths and folders into inodes, which writeEntry() passes on to be written as files, trees or
// links. The first error text stays in m_error, and m_budget is asked before files, links and the
// folders of a tree are written.
template <typename T> struct Destroy
{
    // A libsquashfs object carries its own destroy function, which this calls; delete or free()
    // would skip it.
    void operator()(T *object) const { sqfs_destroy(object); }
};
template <typename T> using Owned = std::unique_ptr<T, Destroy<T>>;

// A descriptor closed when it goes out of scope.
struct Fd
{
    int fd = -1;
    explicit Fd(int value = -1) : fd(value) {}
    ~Fd() { reset(); }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    // The new descriptor is opened before the old one is closed, since the argument is evaluated
    // first. That is what lets folder.reset(openat(folder.fd, ...)) step down from the folder it
    // is about to close.
    void reset(int value = -1)
    {
        if (fd >= 0)
            ::close(fd);
        fd = value;
    }
};

// Paths inside the image never start with a slash: an empty `where` and "usr" give "usr", then
// "usr" and "share" give "usr/share".
QString joined(const QString &where, const QByteArray &name)
{
    const QString decoded = QFile::decodeName(name);
    return where.isEmpty() ? decoded : where + QLatin1Char('/') + decoded;
}

} // namespace

// The order of the members matters: they are destroyed from last to first, so both readers go
// before the compressor and the file they were created with.
struct SquashfsImage::Readers
{
    sqfs_super_t super{};
    Owned<sqfs_file_t> file;
    Owned<sqfs_compressor_t> compressor;
    Owned<sqfs_dir_reader_t> folders;
    Owned<sqfs_data_reader_t> data;
};

// Owns its inode, so it can be moved but not copied. Pointers to the inode itself stay valid when
// a vector of these grows.
struct SquashfsImage::Child
{
    QByteArray name;
    Inode inode{nullptr, sqfs_free};
};

// Touches no file; the offset is checked in open().
SquashfsImage::SquashfsImage(const QString &package, qint64 offset) : m_package(package), m_offset(offset) {}

// Defined here because Readers is complete only in this file, and unique_ptr needs the whole type
// to delete it.
SquashfsImage::~SquashfsImage() = default;

// Keeps the first reason, so that a follow-up failure cannot hide it. Returns false so that
// callers can write `return fail(...)`. Nothing clears m_error, so callers that test it later
// still see the failure.
bool SquashfsImage::fail(const QString &why)
{
    if (m_error.isEmpty())
        m_error = why;
    return false;
}

bool SquashfsImage::failRead(int code, const QString &what)
{
    return fail(what + QStringLiteral(": ") + readError(code));
}

bool SquashfsImage::failBudget()
{
    return fail(QStringLiteral("over the load's budget: ") + m_budget.describe());
}

// Builds everything in a local Readers and hands it over only when complete. On a failure
// m_readers stays null, and what was built so far is released with the local.
bool SquashfsImage::open()
{
    auto readers = std::make_unique<Readers>();
    const int fd = ::open(QFile::encodeName(m_package).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return fail(QStringLiteral("cannot open the package: ") +
                    QString::fromLocal8Bit(std::strerror(errno)));
    struct stat status;
    // An offset equal to the file's size passes and leaves a payload of 0 bytes; reading the
    // superblock then fails.
    if (::fstat(fd, &status) != 0 || m_offset < 0 || status.st_size < m_offset) {
        ::close(fd);
        return fail(QStringLiteral("no payload at offset %1").arg(m_offset));
    }
    const qint64 payloadSize = qint64(status.st_size) - m_offset;
    // From here the descriptor belongs to the file object, which closes it when destroyed, so the
    // returns below need no close().
    readers->file.reset(SquashfsPayload::file(fd, m_offset, payloadSize));

    int code = sqfs_super_read(&readers->super, readers->file.get());
    if (code != 0)
        return failRead(code, QStringLiteral("superblock"));
    // bytes_used counts from the start of the image, not of the package: with 1000 bytes and an
    // offset of 200 there are 800 to read, and an image claiming 900 is refused.
    if (readers->super.bytes_used > sqfs_u64(payloadSize))
        return fail(QStringLiteral("truncated: the image has %1 bytes, the package holds %2")
                        .arg(readers->super.bytes_used)
                        .arg(payloadSize));

    // The fragment table is read whole, at the size the superblock claims: a table larger than the
    // image is a lie that would have the library allocate gigabytes.
    if (sqfs_u64(readers->super.fragment_entry_count) * sizeof(sqfs_fragment_t) > sqfs_u64(payloadSize))
        return fail(QStringLiteral("the fragment table claims %1 entries in %2 bytes")
                        .arg(readers->super.fragment_entry_count)
                        .arg(payloadSize));

    sqfs_compressor_config_t config;
    code = sqfs_compressor_config_init(&config, SQFS_COMPRESSOR(readers->super.compression_id),
                                       readers->super.block_size, SQFS_COMP_FLAG_UNCOMPRESS);
    if (code != 0)
        return failRead(code, QStringLiteral("compressor %1").arg(readers->super.compression_id));
    sqfs_compressor_t *compressor = nullptr;
    code = sqfs_compressor_create(&config, &compressor);
    // Kept apart from the other codes because it also sets what compressorMissing() returns.
    if (code == SQFS_ERROR_UNSUPPORTED) {
        m_compressorMissing = true;
        return fail(QStringLiteral("libsquashfs cannot decompress %1")
                        .arg(QString::fromLatin1(
                            sqfs_compressor_name_from_id(SQFS_COMPRESSOR(readers->super.compression_id)))));
    }
    if (code != 0)
        return failRead(code, QStringLiteral("compressor"));
    // Metadata and fragment blocks of a real package come to a few megabytes.
    readers->compressor.reset(rememberingDecompressor(compressor, size_t(32) << 20));

    // Both readers share the one remembering decompressor, so a block unpacked for one lookup can
    // be answered from memory in the next.
    readers->folders.reset(
        sqfs_dir_reader_create(&readers->super, readers->compressor.get(), readers->file.get(), 0));
    readers->data.reset(sqfs_data_reader_create(readers->file.get(), readers->super.block_size,
                                                readers->compressor.get(), 0));
    // The two create functions return null without a code, so one is supplied here.
    if (!readers->folders || !readers->data)
        return failRead(SQFS_ERROR_ALLOC, QStringLiteral("readers"));
    // Needed before any file is read: the tail of a file may lie in a fragment block, which is
    // found through this table.
    code = sqfs_data_reader_load_fragment_table(readers->data.get(), &readers->super);
    if (code != 0)
        return failRead(code, QStringLiteral("fragment table"));
    // Set last, because a non-null m_readers is how program() and extractNeeded() know that open()
    // has succeeded.
    m_readers = std::move(readers);
    return true;
}

// Lists one level and appends it to `children`. The directory reader is shared and holds the
// position in the open folder, so a listing has to be finished before another folder is opened or
// a path looked up. After a failure `children` may hold the entries read until then.
bool SquashfsImage::readFolder(const sqfs_inode_generic_t *folder, const QString &where,
                               std::vector<Child> *children)
{
    sqfs_dir_reader_t *reader = m_readers->folders.get();
    const QString shown = where.isEmpty() ? QStringLiteral("/") : where;
    int code = sqfs_dir_reader_open_dir(reader, folder, 0);
    if (code != 0)
        return failRead(code, QStringLiteral("folder ") + shown);
    QSet<QByteArray> names;
    for (;;) {
        sqfs_dir_entry_t *raw = nullptr;
        code = sqfs_dir_reader_read(reader, &raw);
        // A positive code is the end of the folder, zero an entry, a negative one an error.
        if (code > 0)
            return true;
        if (code < 0)
            return failRead(code, QStringLiteral("folder ") + shown);
        Child child;
        // Squashfs stores the length of a name less one: a size of 3 means 4 bytes. Giving the
        // length also keeps a zero byte inside the name, so that the test below can find it.
        child.name = QByteArray(reinterpret_cast<const char *>(raw->name), int(raw->size) + 1);
        sqfs_free(raw);
        // Each would put the entry somewhere other than in its folder, or over another one.
        if (child.name.isEmpty() || child.name == "." || child.name == ".." || child.name.contains('/') ||
            child.name.contains('\0'))
            return fail(
                QStringLiteral("name refused in %1: \"%2\"").arg(shown, QFile::decodeName(child.name)));
        if (names.contains(child.name))
            return fail(QStringLiteral("name twice in %1: \"%2\"").arg(shown, QFile::decodeName(child.name)));
        names.insert(child.name);
        sqfs_inode_generic_t *inode = nullptr;
        // Gives the inode of the entry read last, so it has to come before the next read.
        code = sqfs_dir_reader_get_inode(reader, &inode);
        if (code != 0)
            return failRead(code, QStringLiteral("entry ") + joined(where, child.name));
        child.inode.reset(inode);
        children->push_back(std::move(child));
    }
}

// False means either that nothing is at `path`, which leaves m_error as it was, or that the image
// could not be read, which sets it. Callers tell the two apart by m_error; `inode` is unchanged in
// both cases.
bool SquashfsImage::find(const QString &path, Inode *inode)
{
    sqfs_inode_generic_t *found = nullptr;
    const int code = sqfs_dir_reader_find_by_path(m_readers->folders.get(), nullptr,
                                                  QFile::encodeName(path).constData(), &found);
    if (code == SQFS_ERROR_NO_ENTRY || code == SQFS_ERROR_NOT_DIR)
        return false;
    if (code != 0)
        return failRead(code, QStringLiteral("entry ") + path);
    inode->reset(found);
    return true;
}

// Follows links itself, one lookup for each, so that every target can be checked before it is
// used. A failed lookup counts as Missing only while m_error is empty.
SquashfsImage::Program SquashfsImage::program(const QString &path)
{
    if (!m_readers && !open())
        return Program::Unknown;
    QString at = path;
    // As the kernel does, a chain of links ends somewhere: a longer one starts nothing.
    for (int hop = 0; hop < 40; ++hop) {
        Inode inode(nullptr, sqfs_free);
        if (!find(at, &inode))
            return m_error.isEmpty() ? Program::Missing : Program::Unknown;
        if (isLink(inode.get())) {
            const QByteArray target = linkTarget(inode.get());
            // linkTarget() gives an empty name when the stored size does not fit the inode. An
            // absolute target names a path of the host, about which the image says nothing.
            if (target.isEmpty() || target.startsWith('/'))
                return Program::Unknown;
            at = SquashfsSelection::targetInside(at, QFile::decodeName(target));
            if (at.isEmpty())
                return Program::Unknown;
            continue;
        }
        if (!isFile(inode.get()))
            return Program::Missing;
        // One execute bit of the three is enough: 0755 and 0100 give Runs, 0644 gives Missing.
        return (inode->base.mode & 0111) != 0 ? Program::Runs : Program::Missing;
    }
    // Reached after 40 links without an end, as with two links that point to each other.
    return Program::Missing;
}

// Chooses first and writes afterwards: the root is listed, SquashfsSelection picks the paths, and
// only when that went without an error is the extraction root made. A failure after that leaves on
// disk what was written so far; removing it is up to the caller.
bool SquashfsImage::extractNeeded(const QString &root, const std::atomic_bool &stop)
{
    if (!m_readers && !open())
        return false;
    sqfs_inode_generic_t *rootInode = nullptr;
    int code = sqfs_dir_reader_get_root_inode(m_readers->folders.get(), &rootInode);
    if (code != 0)
        return failRead(code, QStringLiteral("root folder"));
    const Inode rootOwner(rootInode, sqfs_free);
    if (!isFolder(rootInode))
        return fail(QStringLiteral("the root is no folder"));
    std::vector<Child> top;
    if (!readFolder(rootInode, QString(), &top))
        return false;

    QHash<QString, SquashfsSelection::Entry> rootEntries;
    for (const Child &child : top)
        rootEntries.insert(QFile::decodeName(child.name), entryOf(child.inode.get()));
    const QStringList paths = SquashfsSelection::neededPaths(
        rootEntries, [this](const QString &path, SquashfsSelection::Entry *entry) {
            Inode inode(nullptr, sqfs_free);
            if (!find(path, &inode))
                return false;
            *entry = entryOf(inode.get());
            return true;
        });
    // The lookup above can only answer yes or no, so a read error during the selection looks like
    // a missing path there and is caught here.
    if (!m_error.isEmpty())
        return false;

    const QByteArray nativeRoot = QFile::encodeName(root);
    // mkdir() fails on a path that exists, so the root is always a new folder. The owner's bits
    // are added because entries have to be made inside: 0555 in the image becomes 0755, less the
    // umask.
    if (::mkdir(nativeRoot.constData(), maskedMode(rootInode, 0700)) != 0)
        return fail(QStringLiteral("cannot make the extraction root: ") +
                    QString::fromLocal8Bit(std::strerror(errno)));
    const Fd rootFd(::open(nativeRoot.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (rootFd.fd < 0)
        return fail(QStringLiteral("cannot open the extraction root: ") +
                    QString::fromLocal8Bit(std::strerror(errno)));
    // Files written so far are found again from here, by their paths, for the names that link to them.
    m_rootFd = rootFd.fd;
    // Paths kept from an earlier call would belong to another root.
    m_writtenFiles.clear();

    // A path inside one written already is there: writing it again is no failure of the package.
    QStringList written;
    const auto writtenAlready = [&written](const QString &path) {
        for (const QString &done : qAsConst(written)) {
            // The slash keeps similar names apart: once "usr/lib" is written, "usr/lib/a.so" is
            // covered but "usr/lib64" is not.
            if (path == done || path.startsWith(done + QLatin1Char('/')))
                return true;
        }
        return false;
    };
    for (const QString &path : paths) {
        if (stop)
            return fail(QStringLiteral("stopped"));
        if (writtenAlready(path))
            continue;
        Inode inode(nullptr, sqfs_free);
        if (!find(path, &inode)) {
            if (!m_error.isEmpty())
                return false;
            continue; // a package without usr/share, or a link's target that is not there
        }
        // Folders on the way are made as plain folders; none of them is a link, since only the last
        // part of a needed path may be one.
        const QList<QByteArray> parts = QFile::encodeName(path).split('/');
        // A duplicate, because the loop closes each folder as it steps down, while rootFd has to
        // stay open for the next path.
        Fd folder(::dup(rootFd.fd));
        // Stops before the last part: for "usr/share/icons" it makes and enters "usr" and "share",
        // and leaves "icons" to writeEntry().
        for (int i = 0; i + 1 < parts.size() && folder.fd >= 0; ++i) {
            // An existing name is no error, since an earlier path may have made the folder. The
            // openat() below still demands that it is a real folder and not a link.
            if (::mkdirat(folder.fd, parts[i].constData(), 0755) != 0 && errno != EEXIST) {
                folder.reset();
                break;
            }
            folder.reset(
                ::openat(folder.fd, parts[i].constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        }
        if (folder.fd < 0)
            return fail(QStringLiteral("cannot make the folders of %1: %2")
                            .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        if (!writeEntry(folder.fd, parts.last(), inode.get(), path, stop))
            return false;
        // Noted only once it is complete, so that writtenAlready() never covers a path that was
        // just tried.
        written << path;
    }
    return true;
}

bool SquashfsImage::writeEntry(int folder, const QByteArray &name, const sqfs_inode_generic_t *inode,
                               const QString &path, const std::atomic_bool &stop)
{
    if (isFile(inode))
        return writeFile(folder, name, inode, path, stop);
    if (isFolder(inode))
        return writeTree(folder, name, inode, path, stop);
    if (isLink(inode)) {
        // Only the link is counted here; writeFile() and writeTree() ask the budget for their own
        // entries.
        if (!m_budget.takeEntry(path))
            return failBudget();
        const QByteArray target = linkTarget(inode);
        // symlinkat() takes a C string and would silently cut the target at a zero byte.
        if (target.isEmpty() || target.contains('\0'))
            return fail(QStringLiteral("link without a target: ") + path);
        if (::symlinkat(target.constData(), folder, name.constData()) != 0)
            return fail(QStringLiteral("cannot write %1: %2")
                            .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    }
    // Other types count as done, so a device node in the image does not end the extraction.
    return true;
}

// Asks the budget, tries a hard link, then writes data, length, mode and time in that order. The
// inode number is remembered only at the end, so no other name is ever linked to a half-written
// file.
bool SquashfsImage::writeFile(int folder, const QByteArray &name, const sqfs_inode_generic_t *inode,
                              const QString &path, const std::atomic_bool &stop)
{
    const auto cannot = [this, &path] {
        return fail(
            QStringLiteral("cannot write %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    };
    // Asked before the hard link is tried: another name for a written file is an entry too, though
    // it takes no bytes.
    if (!m_budget.takeEntry(path))
        return failBudget();
    // A file the image links under several names is written once and linked to by the others, as
    // unsquashfs does: 400 names of one large file are not 400 copies.
    const QByteArray nativePath = QFile::encodeName(path);
    const auto first = m_writtenFiles.constFind(inode->base.inode_number);
    if (first != m_writtenFiles.cend()) {
        if (::linkat(m_rootFd, first->constData(), folder, name.constData(), 0) == 0)
            return true;
        // The file system allows no more links to that file. A new copy is written below and takes
        // its place in m_writtenFiles, so the names that follow link to the copy.
        if (errno != EMLINK)
            return cannot();
    }
    sqfs_u64 size = 0;
    sqfs_inode_get_file_size(inode, &size);
    // The size the image claims, holes and all, is what a reader of the file would have to go through.
    const qint64 claimed = qint64(std::min<sqfs_u64>(size, sqfs_u64(std::numeric_limits<qint64>::max())));
    // Both checks come before the file is created, so a refused file leaves nothing behind.
    if (!m_budget.takeBytes(path, claimed) || !m_budget.fitsFreeSpace(folder, claimed))
        return failBudget();
    // O_EXCL refuses a name that exists, a link included, so nothing is overwritten or written
    // through. The file stays private to its owner until fchmod() gives it its mode.
    const Fd file(
        ::openat(folder, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file.fd < 0)
        return cannot();
    const sqfs_u32 blockSize = m_readers->super.block_size;
    // The block list as the reader gave it; a block stored with no bytes is a hole.
    const size_t blocks = std::min<size_t>(sqfs_inode_get_file_block_count(inode),
                                           inode->payload_bytes_available / sizeof(sqfs_u32));
    std::vector<char> buffer(blockSize);
    for (sqfs_u64 at = 0; at < size;) {
        if (stop)
            return fail(QStringLiteral("stopped"));
        // The last chunk is cut to the size: 300000 bytes in blocks of 131072 are read as 131072,
        // 131072 and 37856.
        const sqfs_u32 chunk = sqfs_u32(std::min<sqfs_u64>(buffer.size(), size - at));
        const sqfs_u64 block = at / blockSize;
        // The low 24 bits of a list entry are the stored size of the block; the bit above them
        // marks an uncompressed one and is masked off. A tail kept in a fragment has no entry, so
        // `block < blocks` sends it to the reader. A read that returned less than a chunk can
        // leave `at` inside a block, which is then not skipped.
        if (at % blockSize == 0 && block < blocks && (inode->extra[block] & 0x00FFFFFF) == 0) {
            // Holes stay holes, and are not read as zeros first: a small image may claim terabytes.
            at += chunk;
            continue;
        }
        const sqfs_s32 got = sqfs_data_reader_read(m_readers->data.get(), inode, at, buffer.data(), chunk);
        if (got < 0)
            return failRead(got, QStringLiteral("file ") + path);
        // No bytes before the size is reached would leave `at` where it is and repeat the loop
        // forever.
        if (got == 0)
            return failRead(SQFS_ERROR_CORRUPTED, QStringLiteral("file ") + path);
        // Runs of zeros (sparse blocks, mostly) are left as holes, as unsquashfs leaves them: a
        // small image may claim a file of terabytes.
        const char *data = buffer.data();
        // If the first byte is zero and each byte equals the one after it, all are zero. With a
        // single byte memcmp() compares nothing and the first test decides.
        const bool zeros = data[0] == 0 && std::memcmp(data, data + 1, size_t(got) - 1) == 0;
        for (sqfs_s32 written = 0; !zeros && written < got;) {
            // Written at an explicit position, so skipped holes need no seek, and a short write
            // goes on from where it ended.
            const ssize_t put = ::pwrite(file.fd, data + written, size_t(got - written), off_t(at) + written);
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0)
                return cannot();
            written += sqfs_s32(put);
        }
        at += sqfs_u64(got);
    }
    // A hole at the end wrote nothing, so the length is set here; a file of zeros alone gets its
    // whole size from this call.
    if (::ftruncate(file.fd, off_t(size)) != 0)
        return cannot();
    const struct timespec times[2] = {{0, UTIME_OMIT}, {time_t(inode->base.mod_time), 0}};
    // Has to follow the last write and ftruncate(), which would change the modification time
    // again. The owner keeps read and write access: 0444 becomes 0644.
    if (::fchmod(file.fd, maskedMode(inode, 0600)) != 0 || ::futimens(file.fd, times) != 0)
        return cannot();
    m_writtenFiles.insert(inode->base.inode_number, nativePath);
    return true;
}

// Walks the tree depth first with its own stack instead of recursion. Every subfolder is listed,
// whatever it holds; the choice of what to write is made for the entries that are not folders.
bool SquashfsImage::writeTree(int folder, const QByteArray &name, const sqfs_inode_generic_t *inode,
                              const QString &path, const std::atomic_bool &stop)
{
    // One descriptor at a time, however deep the tree: a level is entered through its name and left
    // through "..", which in a folder this function made is always the folder it came from. A
    // folder is made only when the first entry to write inside it comes, so that translations,
    // help and data, which are skipped, leave no empty folders behind.
    struct Level
    {
        // Borrowed from the caller or from the `children` of the level above, which stays on the
        // stack for as long as this one does.
        const sqfs_inode_generic_t *inode;
        QByteArray name;
        QString path;
        std::vector<Child> children;
        size_t next = 0;
    };
    const auto cannot = [this](const QString &where) {
        return fail(
            QStringLiteral("cannot write %1: %2").arg(where, QString::fromLocal8Bit(std::strerror(errno))));
    };
    Fd current(::dup(folder)); // the deepest level made so far, or `folder`
    if (current.fd < 0)
        return cannot(path);
    // The first `made` levels exist on disk and `current` is the last of them; the levels after
    // that have only been read.
    size_t made = 0;
    std::vector<Level> levels;
    // Brings the disk up to the stack before something is written. With levels a, b and c and only
    // a made, it makes b and c and leaves `current` in c. Folders count against the budget here,
    // so skipped ones cost nothing.
    const auto makeLevels = [&]() {
        for (; made < levels.size(); ++made) {
            const Level &level = levels[made];
            if (!m_budget.takeEntry(level.path))
                return failBudget();
            if (::mkdirat(current.fd, level.name.constData(), maskedMode(level.inode, 0700)) != 0)
                return cannot(level.path);
            current.reset(::openat(current.fd, level.name.constData(),
                                   O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (current.fd < 0)
                return cannot(level.path);
        }
        return true;
    };
    // Reads the whole listing before pushing the level, so the shared directory reader is free
    // again for the next folder. push_back() may move the stack, which ends references to its
    // levels.
    const auto enter = [&](const sqfs_inode_generic_t *folderInode, const QByteArray &folderName,
                           const QString &folderPath) {
        if (!m_budget.fitsDepth(folderPath))
            return failBudget();
        Level level{folderInode, folderName, folderPath, {}, 0};
        if (!readFolder(folderInode, folderPath, &level.children))
            return false;
        levels.push_back(std::move(level));
        return true;
    };

    // A folder reached twice would make the tree endless or repeat it: the image is corrupted.
    QSet<sqfs_u32> seen{inode->base.inode_number};
    if (!enter(inode, name, path))
        return false;
    while (!levels.empty()) {
        if (stop)
            return fail(QStringLiteral("stopped"));
        Level &level = levels.back();
        if (level.next == level.children.size()) {
            // True only if this level was made, so `current` stands in it and has to step out. A
            // level that was only read is simply dropped.
            if (made == levels.size()) {
                current.reset(::openat(current.fd, "..", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
                if (current.fd < 0)
                    return cannot(level.path);
                --made;
            }
            levels.pop_back();
            continue;
        }
        // Advanced before a subfolder is entered, so that the walk goes on with the following
        // entry when it comes back.
        const Child &child = level.children[level.next++];
        const QString childPath = joined(level.path, child.name);
        if (isFolder(child.inode.get())) {
            if (seen.contains(child.inode->base.inode_number))
                return fail(QStringLiteral("folder reached twice: ") + childPath);
            seen.insert(child.inode->base.inode_number);
            if (!enter(child.inode.get(), child.name, childPath))
                return false;
            continue; // `level` and `child` are not used after this
        }
        if (!SquashfsSelection::inShareIsRead(childPath, entryOf(child.inode.get())))
            continue;
        // makeLevels() has to run first: only then is `current` the folder this entry belongs in.
        if (!makeLevels() || !writeEntry(current.fd, child.name, child.inode.get(), childPath, stop))
            return false;
    }
    return true;
}
