// SPDX-License-Identifier: GPL-3.0-or-later
#include "squashfspayload.h"

#include <QFile>

#include <QHash>

#include <sqfs/compressor.h>
#include <sqfs/error.h>
#include <sqfs/inode.h>
#include <sqfs/io.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <unistd.h>
#include <unordered_map>

namespace {

// The payload as libsquashfs sees it: the package's bytes from the payload's offset on.
struct PayloadFile
{
    // Has to stay the first member: libsquashfs passes a pointer to it, and the callbacks cast
    // that back to PayloadFile.
    sqfs_file_t base;
    // Owned; payloadDestroy() closes it.
    int fd;
    sqfs_u64 offset;
    sqfs_u64 size;
};

// Fills the whole buffer or fails. Positions count from the start of the payload: with an offset
// of 4096, a read at 96 starts at byte 4192 of the package.
int payloadRead(sqfs_file_t *file, sqfs_u64 at, void *buffer, size_t size)
{
    const auto *payload = reinterpret_cast<PayloadFile *>(file);
    // Compared by subtraction, because `at + size` could wrap around for huge values and pass.
    if (at > payload->size || size > payload->size - at)
        return SQFS_ERROR_OUT_OF_BOUNDS;
    auto *into = static_cast<char *>(buffer);
    while (size > 0) {
        const ssize_t got = ::pread(payload->fd, into, size, off_t(payload->offset + at));
        if (got < 0 && errno == EINTR)
            continue;
        // Zero means that the file ended earlier than the size taken when it was opened. It has to
        // be an error, or the loop would never end.
        if (got <= 0)
            return SQFS_ERROR_IO;
        into += got;
        at += sqfs_u64(got);
        size -= size_t(got);
    }
    return 0;
}

// The payload is only read, so writing and truncating are both refused with a code.
int payloadWrite(sqfs_file_t *, sqfs_u64, const void *, size_t)
{
    return SQFS_ERROR_UNSUPPORTED;
}

sqfs_u64 payloadSize(const sqfs_file_t *file)
{
    return reinterpret_cast<const PayloadFile *>(file)->size;
}

int payloadTruncate(sqfs_file_t *, sqfs_u64)
{
    return SQFS_ERROR_UNSUPPORTED;
}

void payloadDestroy(sqfs_object_t *object)
{
    auto *payload = reinterpret_cast<PayloadFile *>(object);
    ::close(payload->fd);
    delete payload;
}

// Blocks by their compressed bytes; the bytes are compared on a hit, so no two blocks are confused.
struct BlockMemory
{
    struct Block
    {
        // The bytes as stored in the image; `out` holds what they decompress to.
        QByteArray in;
        QByteArray out;
    };
    using Blocks = std::unordered_multimap<size_t, Block>;
    explicit BlockMemory(size_t keep) : keepBytes(keep) {}
    // Limit for the compressed and decompressed bytes together; what the containers themselves
    // need is not counted.
    size_t keepBytes;
    size_t keptBytes = 0;
    // A multimap, because different blocks may have the same hash.
    Blocks blocks;
    std::deque<Blocks::iterator> order; // oldest first
};

// Plain data, so that libsquashfs's view of it (the first member) is the object itself.
struct RememberingDecompressor
{
    sqfs_compressor_t base;
    // Owned, like `memory`: rememberingDestroy() releases both.
    sqfs_compressor_t *inner;
    BlockMemory *memory;
};

// Copies the result from memory if the same compressed bytes came before, and otherwise asks the
// inner decompressor and keeps what it gives. Returns the number of bytes written to `out`, or the
// inner result unchanged if that is zero or an error.
sqfs_s32 rememberingDoBlock(sqfs_compressor_t *base, const sqfs_u8 *in, sqfs_u32 size, sqfs_u8 *out,
                            sqfs_u32 outsize)
{
    auto *self = reinterpret_cast<RememberingDecompressor *>(base);
    BlockMemory &memory = *self->memory;
    const size_t key = qHashBits(in, size);
    const auto range = memory.blocks.equal_range(key);
    for (auto it = range.first; it != range.second; ++it) {
        const BlockMemory::Block &block = it->second;
        // The hash only narrows the search; length and content decide. A kept result too large for
        // `out` is passed over, which leaves the answer to the inner decompressor.
        if (block.in.size() == int(size) && std::memcmp(block.in.constData(), in, size) == 0 &&
            sqfs_u32(block.out.size()) <= outsize) {
            std::memcpy(out, block.out.constData(), size_t(block.out.size()));
            return sqfs_s32(block.out.size());
        }
    }
    const sqfs_s32 got = self->inner->do_block(self->inner, in, size, out, outsize);
    // A negative code is counted as 0, since it would become a huge number as size_t.
    const size_t cost = size_t(size) + size_t(std::max(got, 0));
    // Failures are not remembered. A block over the limit on its own is not either: it would push
    // out all the others and still not fit.
    if (got <= 0 || cost > memory.keepBytes)
        return got;
    // Drops the oldest blocks until the new one fits: with a limit of 100, 90 kept and a cost of
    // 30, until at most 70 are left. A hit does not make a block younger.
    while (memory.keptBytes + cost > memory.keepBytes && !memory.order.empty()) {
        const auto oldest = memory.order.front();
        memory.order.pop_front();
        // Taken off before erase(), which destroys the block whose sizes are read here.
        memory.keptBytes -= size_t(oldest->second.in.size() + oldest->second.out.size());
        memory.blocks.erase(oldest);
    }
    // Copies of both buffers, since they belong to the caller and may be reused after the return.
    BlockMemory::Block block{QByteArray(reinterpret_cast<const char *>(in), int(size)),
                             QByteArray(reinterpret_cast<const char *>(out), got)};
    memory.order.push_back(memory.blocks.emplace(key, std::move(block)));
    memory.keptBytes += cost;
    return got;
}

void rememberingConfiguration(const sqfs_compressor_t *base, sqfs_compressor_config_t *config)
{
    const auto *self = reinterpret_cast<const RememberingDecompressor *>(base);
    self->inner->get_configuration(self->inner, config);
}

// Passed on because the inner decompressor is the one that works with the options.
int rememberingOptions(sqfs_compressor_t *base, sqfs_file_t *file)
{
    auto *self = reinterpret_cast<RememberingDecompressor *>(base);
    return self->inner->read_options(self->inner, file);
}

int rememberingNoWrite(sqfs_compressor_t *, sqfs_file_t *)
{
    return SQFS_ERROR_UNSUPPORTED;
}

// Takes the inner compressor along, so it must not be destroyed separately once it has been
// wrapped.
void rememberingDestroy(sqfs_object_t *object)
{
    auto *self = reinterpret_cast<RememberingDecompressor *>(object);
    sqfs_destroy(self->inner);
    delete self->memory;
    delete self;
}

} // namespace

namespace SquashfsPayload {

// Takes over `inner` and returns a compressor that stands in for it. The result is released with
// sqfs_destroy(), which reaches rememberingDestroy().
sqfs_compressor_t *rememberingDecompressor(sqfs_compressor_t *inner, size_t keepBytes)
{
    auto *self = new RememberingDecompressor{};
    self->base.base.destroy = rememberingDestroy;
    // Without a copy function there is one owner for `inner` and `memory`; a second would release
    // them twice.
    self->base.base.copy = nullptr;
    self->base.get_configuration = rememberingConfiguration;
    self->base.write_options = rememberingNoWrite;
    self->base.read_options = rememberingOptions;
    self->base.do_block = rememberingDoBlock;
    self->inner = inner;
    self->memory = new BlockMemory(keepBytes);
    return &self->base;
}

// Takes over `fd`. The caller has to have checked the offset and the size, as both are cast to
// unsigned here.
sqfs_file_t *file(int fd, qint64 offset, qint64 size)
{
    auto *payload = new PayloadFile{};
    payload->base.base.destroy = payloadDestroy;
    payload->base.read_at = payloadRead;
    payload->base.write_at = payloadWrite;
    payload->base.get_size = payloadSize;
    payload->base.truncate = payloadTruncate;
    payload->fd = fd;
    payload->offset = sqfs_u64(offset);
    payload->size = sqfs_u64(size);
    return &payload->base;
}

QString readError(int code)
{
    switch (code) {
    case SQFS_ERROR_ALLOC:
        return QStringLiteral("out of memory");
    case SQFS_ERROR_IO:
    // payloadRead() returns this for a position outside the payload, which a shortened package
    // leads to just as it does to a failed read.
    case SQFS_ERROR_OUT_OF_BOUNDS:
        return QStringLiteral("read past its end (truncated?)");
    case SQFS_ERROR_COMPRESSOR:
        return QStringLiteral("a block does not decompress");
    case SQFS_ERROR_CORRUPTED:
    case SQFS_ERROR_OVERFLOW:
        return QStringLiteral("corrupted");
    case SQFS_ERROR_UNSUPPORTED:
        return QStringLiteral("unsupported");
    case SFQS_ERROR_SUPER_MAGIC:
        return QStringLiteral("no squashfs superblock");
    case SFQS_ERROR_SUPER_VERSION:
        return QStringLiteral("unsupported squashfs version");
    case SQFS_ERROR_SUPER_BLOCK_SIZE:
        return QStringLiteral("invalid block size");
    case SQFS_ERROR_NOT_DIR:
        return QStringLiteral("not a folder");
    case SQFS_ERROR_NO_ENTRY:
        return QStringLiteral("no such entry");
    default:
        return QStringLiteral("error %1").arg(code);
    }
}

// Squashfs has a basic and an extended form of each inode type, so both have to be tested, here
// and in the two functions below.
bool isFolder(const sqfs_inode_generic_t *inode)
{
    return inode->base.type == SQFS_INODE_DIR || inode->base.type == SQFS_INODE_EXT_DIR;
}

bool isLink(const sqfs_inode_generic_t *inode)
{
    return inode->base.type == SQFS_INODE_SLINK || inode->base.type == SQFS_INODE_EXT_SLINK;
}

bool isFile(const sqfs_inode_generic_t *inode)
{
    return inode->base.type == SQFS_INODE_FILE || inode->base.type == SQFS_INODE_EXT_FILE;
}

// Call it only for a link: for other types the size would be read from the wrong member of the
// union. An empty result means an empty target or a size larger than the inode's data.
QByteArray linkTarget(const sqfs_inode_generic_t *inode)
{
    const sqfs_u32 size = inode->base.type == SQFS_INODE_SLINK ? inode->data.slink.target_size
                                                               : inode->data.slink_ext.target_size;
    // The reader keeps the target right after the fixed part, within the payload it allocated.
    if (size > inode->payload_bytes_available)
        return QByteArray();
    return QByteArray(reinterpret_cast<const char *>(inode->extra), int(size));
}

SquashfsSelection::Entry entryOf(const sqfs_inode_generic_t *inode)
{
    SquashfsSelection::Entry entry;
    switch (inode->base.type) {
    case SQFS_INODE_DIR:
    case SQFS_INODE_EXT_DIR:
        entry.type = 'd';
        break;
    case SQFS_INODE_FILE:
    case SQFS_INODE_EXT_FILE: {
        entry.type = '-';
        sqfs_u64 size = 0;
        sqfs_inode_get_file_size(inode, &size);
        entry.size = qint64(size);
        break;
    }
    case SQFS_INODE_SLINK:
    case SQFS_INODE_EXT_SLINK:
        entry.type = 'l';
        entry.linkTarget = QFile::decodeName(linkTarget(inode));
        break;
    case SQFS_INODE_BDEV:
    case SQFS_INODE_EXT_BDEV:
        entry.type = 'b';
        break;
    case SQFS_INODE_CDEV:
    case SQFS_INODE_EXT_CDEV:
        entry.type = 'c';
        break;
    case SQFS_INODE_FIFO:
    case SQFS_INODE_EXT_FIFO:
        entry.type = 'p';
        break;
    // Sockets, and any type not named above.
    default:
        entry.type = 's';
        break;
    }
    return entry;
}

// Keeps the nine permission bits and adds what the owner needs: 04755 becomes 0755, and 0555 with
// 0700 also gives 0755.
mode_t maskedMode(const sqfs_inode_generic_t *inode, mode_t ownerNeeds)
{
    return (mode_t(inode->base.mode) & 0777) | ownerNeeds;
}

} // namespace SquashfsPayload
