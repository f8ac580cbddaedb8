// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "squashfsselection.h"

#include <QByteArray>
#include <QString>

#include <sys/types.h>

struct sqfs_compressor_t;
struct sqfs_file_t;
struct sqfs_inode_generic_t;

// What the in-process reader needs of libsquashfs below the folder walk: the payload as a
// read-only file that starts at the payload's offset in the package, the library's error codes in
// words, and the kinds, sizes and link targets of inodes.
namespace SquashfsPayload {

// A read-only file over `size` bytes of `fd` from `offset` on; destroying it closes `fd`. Reads
// past its end fail, whatever the superblock claims.
sqfs_file_t *file(int fd, qint64 offset, qint64 size);

// A decompressor that keeps what it gave, up to `keepBytes`, and gives it again for the same input
// without decompressing: the folder, inode and data readers each keep only their last block, and a
// load goes back and forth between the same metadata and fragment blocks. Owns `inner`.
sqfs_compressor_t *rememberingDecompressor(sqfs_compressor_t *inner, size_t keepBytes);

QString readError(int code);

bool isFolder(const sqfs_inode_generic_t *inode);
bool isLink(const sqfs_inode_generic_t *inode);
bool isFile(const sqfs_inode_generic_t *inode);
// Empty when the inode claims more than the reader gave it.
QByteArray linkTarget(const sqfs_inode_generic_t *inode);
SquashfsSelection::Entry entryOf(const sqfs_inode_generic_t *inode);

// The image's permission bits, less what no extracted file may keep: set-user-ID, set-group-ID and
// sticky; the owner may always read and change what was written, and remove it again.
mode_t maskedMode(const sqfs_inode_generic_t *inode, mode_t ownerNeeds);

} // namespace SquashfsPayload
