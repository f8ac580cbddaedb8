// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as a package's squashfs payload, extracted as loading extracts it: nothing is written
// outside the extraction root, and nothing written is a device, fifo or socket or keeps a
// set-user-ID, set-group-ID or sticky bit, whatever the image claims.
#include "fuzzsupport.h"
#include "squashfsimage.h"

#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The root sits a few folders down in each run's folder, so that a link such as "../../outside"
// that the reader followed instead of writing would lead to a place the walk below still sees.
const std::string kAbove = "up/up/up/up";
const std::string kRoot = kAbove + "/root";

std::string &runsFolder()
{
    static std::string folder;
    return folder;
}

// A broken promise of the reader.
[[noreturn]] void fault(const char *what, const std::string &path)
{
    std::fprintf(stderr, "fuzz_squashfs: %s: %s\n", what, path.c_str());
    std::abort();
}

// This target cannot do its own part: nothing after it could be trusted.
[[noreturn]] void failed(const char *what, const std::string &path)
{
    std::fprintf(stderr, "fuzz_squashfs: %s %s: %s\n", what, path.c_str(), std::strerror(errno));
    std::abort();
}

bool startsWith(const std::string &text, const std::string &start)
{
    return text.compare(0, start.size(), start) == 0;
}

// An entry found in the run's folder, by its path relative to that folder.
void check(const std::string &path, const struct stat &status)
{
    if (path != kRoot && !startsWith(path, kRoot + "/")) {
        // Only the folders this target made above the root may be there.
        const bool above = startsWith(kAbove + "/", path + "/");
        if (!above)
            fault("written outside the extraction root", path);
        if (!S_ISDIR(status.st_mode))
            fault("a folder above the extraction root was replaced", path);
        return;
    }
    if (path == kRoot && !S_ISDIR(status.st_mode))
        fault("the extraction root is no folder", path);
    if (status.st_mode & (S_ISUID | S_ISGID | S_ISVTX))
        fault("written with a set-user-ID, set-group-ID or sticky bit", path);
    if (!S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode) && !S_ISLNK(status.st_mode))
        fault("written as a device, fifo or socket", path);
}

// Checks the entries of the open folder `fd` (at `path`), removes those that are no folders and
// returns the names of the folders.
std::vector<std::string> scan(int fd, const std::string &path)
{
    DIR *listing = nullptr;
    const int listed = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed >= 0)
        listing = ::fdopendir(listed);
    if (!listing)
        failed("cannot list", path);
    std::vector<std::string> names;
    while (const dirent *entry = ::readdir(listing)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    }
    ::closedir(listing);

    std::vector<std::string> folders;
    for (const std::string &name : names) {
        const std::string where = path.empty() ? name : path + "/" + name;
        struct stat status;
        if (::fstatat(fd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            failed("cannot lstat", where);
        check(where, status);
        if (S_ISDIR(status.st_mode))
            folders.push_back(name);
        else if (::unlinkat(fd, name.c_str(), 0) != 0)
            failed("cannot remove", where);
    }
    return folders;
}

// Walks the run's folder, checking every entry, and removes it with all it holds. One descriptor
// at a time however deep the tree: a folder is entered through its name (never through a link)
// and left through "..", which is then the folder it was entered from.
void checkAndRemove(const std::string &folder)
{
    struct Level
    {
        std::string path;
        std::vector<std::string> folders;
        size_t next = 0;
    };
    int current = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (current < 0)
        failed("cannot open the run's folder", folder);
    std::vector<Level> levels(1);
    levels.back().folders = scan(current, std::string());
    for (;;) {
        Level &level = levels.back();
        if (level.next < level.folders.size()) {
            const std::string &name = level.folders[level.next++];
            Level deeper;
            deeper.path = level.path.empty() ? name : level.path + "/" + name;
            const int down = ::openat(current, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (down < 0)
                failed("cannot enter", deeper.path);
            ::close(current);
            current = down;
            deeper.folders = scan(current, deeper.path);
            levels.push_back(std::move(deeper)); // `level` and `name` are not used after this
            continue;
        }
        if (levels.size() == 1)
            break;
        const std::string emptied = levels.back().path;
        levels.pop_back();
        const int up = ::openat(current, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (up < 0)
            failed("cannot leave", emptied);
        ::close(current);
        current = up;
        const Level &parent = levels.back();
        if (::unlinkat(current, parent.folders[parent.next - 1].c_str(), AT_REMOVEDIR) != 0)
            failed("cannot remove", emptied);
    }
    ::close(current);
    if (::rmdir(folder.c_str()) != 0)
        failed("cannot remove the run's folder", folder);
}

} // namespace

// libsquashfs allocates a table or an inode as large as the image claims (16 GiB of fragment table
// in a 600-byte image, say) and fills only what the image holds. The C library maps such a request
// lazily, or refuses it and the reader reports "out of memory"; under the sanitizer the same
// request would cost an eighth of its size in shadow memory once freed. So requests above 1 GiB
// fail here, as on a machine without that memory to spare.
extern "C" const char *__asan_default_options()
{
    return "allocator_may_return_null=1:max_allocation_size_mb=1024";
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::init(".squashfs");
    // The runs' folders go beside the scratch file, in /dev/shm where there is one.
    runsFolder() = QFileInfo(FuzzSupport::scratchPath()).absolutePath().toStdString() + "/orvexa-fuzz-" +
                   std::to_string(::getpid()) + "-XXXXXX";
    // An image of a few KiB may claim files of many GiB; with this cap such a write fails (EFBIG)
    // rather than filling memory through /dev/shm.
    std::signal(SIGXFSZ, SIG_IGN);
    const struct rlimit cap = {64 << 20, 64 << 20};
    if (::setrlimit(RLIMIT_FSIZE, &cap) != 0)
        failed("cannot cap the file size with", "RLIMIT_FSIZE");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<int>(size));
    const QString &path = FuzzSupport::writeScratch(bytes);

    std::vector<char> name(runsFolder().begin(), runsFolder().end());
    name.push_back('\0');
    if (!::mkdtemp(name.data()))
        failed("cannot make the run's folder", runsFolder());
    const std::string folder(name.data());
    std::string above = folder;
    for (size_t from = 0; from <= kAbove.size();) {
        size_t to = kAbove.find('/', from);
        if (to == std::string::npos)
            to = kAbove.size();
        above += "/" + kAbove.substr(from, to - from);
        if (::mkdir(above.c_str(), 0700) != 0)
            failed("cannot make", above);
        from = to + 1;
    }

    SquashfsImage image(path, 0);
    const std::atomic_bool stop{false};
    const bool extracted =
        image.open() && image.extractNeeded(QString::fromStdString(folder + "/" + kRoot), stop);
    // A refusal always says why: loading shows it.
    if (!extracted && image.error().isEmpty())
        fault("refused without a reason", folder);

    checkAndRemove(folder);
    return 0;
}
