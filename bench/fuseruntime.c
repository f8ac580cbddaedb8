// SPDX-License-Identifier: GPL-3.0-or-later
/*
 * A package runtime for the launcher's benchmark that starts its program the way a real one does:
 * the squashfs payload after this ELF file is mounted with FUSE (by squashfuse's low-level
 * operations, on libfuse 3) at $TMPDIR/.mount_XXXXXX, AppRun runs from there with APPDIR, APPIMAGE
 * and ARGV0 set, and the mount goes when it ends. Exit status: AppRun's.
 *
 * The system has the libraries but not their headers: the few declarations used are made here.
 * Mounting as root needs no fusermount.
 */
#define _GNU_SOURCE
#include <elf.h>
#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

struct fuse_session;
struct fuse_args
{
    int argc;
    char **argv;
    int allocated;
};
struct fuse_session *fuse_session_new(struct fuse_args *args, const void *ops, size_t size, void *userdata);
int fuse_session_mount(struct fuse_session *session, const char *mountpoint);
int fuse_session_loop(struct fuse_session *session);
void fuse_session_unmount(struct fuse_session *session);
void fuse_session_destroy(struct fuse_session *session);

typedef struct sqfs_ll sqfs_ll;
sqfs_ll *sqfs_ll_open(const char *path, size_t offset);
typedef void (*operation)(void);
void sqfs_ll_op_lookup(void);
void sqfs_ll_op_forget(void);
void sqfs_ll_op_getattr(void);
void sqfs_ll_op_readlink(void);
void sqfs_ll_op_open(void);
void sqfs_ll_op_read(void);
void sqfs_ll_op_release(void);
void sqfs_ll_op_opendir(void);
void sqfs_ll_op_readdir(void);
void sqfs_ll_op_releasedir(void);
void sqfs_ll_op_getxattr(void);
void sqfs_ll_op_listxattr(void);
void sqfs_ll_op_create(void);
void stfs_ll_op_statfs(void);

/* struct fuse_lowlevel_ops of libfuse 3, by the position of each operation. */
enum {
    kLookup = 2,
    kForget = 3,
    kGetattr = 4,
    kReadlink = 6,
    kOpen = 14,
    kRead = 15,
    kRelease = 18,
    kOpendir = 20,
    kReaddir = 21,
    kReleasedir = 22,
    kStatfs = 24,
    kGetxattr = 26,
    kListxattr = 27,
    kCreate = 30,
    kOperations = 44,
};

/* Where the payload starts: after the section headers, the last part of the runtime. */
static off_t payloadOffset(const char *path)
{
    FILE *file = fopen(path, "rb");
    Elf64_Ehdr header;
    const int ok = file && fread(&header, sizeof header, 1, file) == 1 &&
                   memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 && header.e_ident[EI_CLASS] == ELFCLASS64;
    if (file)
        fclose(file);
    return ok ? (off_t)(header.e_shoff + (uint64_t)header.e_shentsize * header.e_shnum) : -1;
}

int main(int argc, char *argv[])
{
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return 127;
    self[length] = '\0';
    const off_t offset = payloadOffset(self);
    sqfs_ll *image = offset > 0 ? sqfs_ll_open(self, (size_t)offset) : NULL;
    if (!image) {
        fprintf(stderr, "fuseruntime: cannot open the payload of %s\n", self);
        return 127;
    }
    const char *temp = getenv("TMPDIR");
    char mountpoint[PATH_MAX];
    snprintf(mountpoint, sizeof mountpoint, "%s/.mount_XXXXXX", temp && *temp ? temp : "/tmp");
    if (!mkdtemp(mountpoint))
        return 127;

    operation operations[kOperations] = {0};
    operations[kLookup] = sqfs_ll_op_lookup;
    operations[kForget] = sqfs_ll_op_forget;
    operations[kGetattr] = sqfs_ll_op_getattr;
    operations[kReadlink] = sqfs_ll_op_readlink;
    operations[kOpen] = sqfs_ll_op_open;
    operations[kRead] = sqfs_ll_op_read;
    operations[kRelease] = sqfs_ll_op_release;
    operations[kOpendir] = sqfs_ll_op_opendir;
    operations[kReaddir] = sqfs_ll_op_readdir;
    operations[kReleasedir] = sqfs_ll_op_releasedir;
    operations[kStatfs] = stfs_ll_op_statfs;
    operations[kGetxattr] = sqfs_ll_op_getxattr;
    operations[kListxattr] = sqfs_ll_op_listxattr;
    operations[kCreate] = sqfs_ll_op_create;
    char *options[] = {argv[0], "-o", "ro", NULL};
    struct fuse_args arguments = {3, options, 0};
    struct fuse_session *session = fuse_session_new(&arguments, operations, sizeof operations, image);
    if (!session || fuse_session_mount(session, mountpoint) != 0) {
        fprintf(stderr, "fuseruntime: cannot mount at %s\n", mountpoint);
        rmdir(mountpoint);
        return 127;
    }

    const pid_t server = fork();
    if (server == 0) {
        fuse_session_loop(session);
        _exit(0);
    }
    const pid_t program = fork();
    if (program == 0) {
        char appRun[PATH_MAX + 8];
        snprintf(appRun, sizeof appRun, "%s/AppRun", mountpoint);
        setenv("APPDIR", mountpoint, 1);
        setenv("APPIMAGE", self, 1);
        setenv("ARGV0", argv[0], 1);
        argv[0] = appRun;
        execv(appRun, argv);
        _exit(127);
    }
    int status = 0;
    if (program < 0 || waitpid(program, &status, 0) != program)
        status = 127 << 8;
    fuse_session_unmount(session);
    if (server > 0)
        waitpid(server, NULL, 0);
    fuse_session_destroy(session);
    rmdir(mountpoint);
    (void)argc;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
