// SPDX-License-Identifier: GPL-3.0-or-later
#include "windowclasslearner.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QThread>

#include <xcb/res.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// XCB hands out replies allocated with malloc(), which the caller must free(). A null reply is
// fine in Reply, as unique_ptr then skips the deleter.
template <typename T> struct FreeReply
{
    void operator()(T *reply) const { std::free(reply); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeReply<T>>;

// Client windows sit directly below the root without a window manager, one level further down
// below a reparenting one's frames, sometimes two.
constexpr int kSearchDepth = 3;

} // namespace

// When the connection fails, m_connection stays null, and waitForClass() and classOfWindowOf()
// then return an empty string at once.
WindowClassLearner::WindowClassLearner()
{
    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(nullptr, &screenNumber);
    // xcb_connect() returns an object even on failure, and that object still has to be released
    // with xcb_disconnect().
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return;
    }
    m_connection = connection;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // XCB has no lookup by number, so the iterator is stepped: display ":0.1" gives screenNumber 1
    // and one step.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    m_root = screens.data->root;
    const char name[] = "_NET_WM_PID";
    // The length leaves out the closing NUL, 11 of 12 bytes. The 0 before it asks the server to
    // create the atom if no client has done so yet.
    Reply<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr));
    m_pidAtom = atom ? atom->atom : 0;
    // ownerOf() needs the client-id query, which X-Resource has from version 1.2 on. Without a
    // reply the fallback stays off.
    Reply<xcb_res_query_version_reply_t> version(
        xcb_res_query_version_reply(connection, xcb_res_query_version(connection, 1, 2), nullptr));
    m_hasResources = version && (version->server_major > 1 || version->server_minor >= 2);
}

WindowClassLearner::~WindowClassLearner()
{
    if (m_connection)
        xcb_disconnect(m_connection);
}

// Reads each process's parent from /proc first, then walks up from every process to see whether it
// meets the tree. Processes that exit during the reading are skipped.
QSet<pid_t> WindowClassLearner::processTree(pid_t root)
{
    QHash<pid_t, pid_t> parents;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold spaces and parentheses, the last ')' ends it.
        const QByteArray line = stat.read(1024);
        // For "42 (a) b) S 7 1" the last ')' is the one before " S", and end + 2 skips it and the
        // space. The fields are then "S", "7", "1", so index 1 is the parent.
        const int end = line.lastIndexOf(')');
        if (end < 0)
            continue;
        const QList<QByteArray> fields = line.mid(end + 2).split(' ');
        if (fields.size() > 1)
            parents.insert(pid, fields.at(1).toInt());
    }
    QSet<pid_t> tree;
    // An empty result means that the root itself has gone, even if children of it live on;
    // waitForClass() stops on it.
    if (!parents.contains(root))
        return tree;
    tree.insert(root);
    for (auto it = parents.cbegin(); it != parents.cend(); ++it) {
        // Walks up; a chain is short and ends at 1 or 0.
        pid_t pid = it.key();
        QList<pid_t> chain;
        // With root 100, 110 below it and 120 below 110, a walk from 120 collects 120 and 110,
        // stops at 100 and adds both. The limit of 64 ends the walk even if parents read at
        // different moments form a loop.
        for (int depth = 0; depth < 64 && pid > 1 && !tree.contains(pid); ++depth) {
            chain << pid;
            pid = parents.value(pid, 0);
        }
        if (tree.contains(pid)) {
            for (pid_t member : qAsConst(chain))
                tree.insert(member);
        }
    }
    return tree;
}

// Asks the window's own property first and the X server second. 0 means unknown and matches no
// process, since processTree() takes its numbers from /proc.
pid_t WindowClassLearner::ownerOf(unsigned int window)
{
    if (m_pidAtom != 0) {
        Reply<xcb_get_property_reply_t> property(xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, m_pidAtom, XCB_ATOM_CARDINAL, 0, 1),
            nullptr));
        // A window without the property gives a reply of length 0, which fails this test and leads
        // on to X-Resource.
        if (property && property->format == 32 && xcb_get_property_value_length(property.get()) == 4)
            return static_cast<pid_t>(*static_cast<const uint32_t *>(xcb_get_property_value(property.get())));
    }
    if (!m_hasResources)
        return 0;
    // The client that made the window, as the X server knows it.
    xcb_res_client_id_spec_t spec{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    Reply<xcb_res_query_client_ids_reply_t> ids(xcb_res_query_client_ids_reply(
        m_connection, xcb_res_query_client_ids(m_connection, 1, &spec), nullptr));
    if (!ids)
        return 0;
    for (xcb_res_client_id_value_iterator_t it = xcb_res_query_client_ids_ids_iterator(ids.get()); it.rem > 0;
         xcb_res_client_id_value_next(&it)) {
        // This length counts 32-bit values, not bytes as in the property check above.
        if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) &&
            xcb_res_client_id_value_value_length(it.data) == 1)
            return static_cast<pid_t>(*xcb_res_client_id_value_value(it.data));
    }
    return 0;
}

// Searches level by level, so a matching window nearer the root wins over a deeper one.
QString WindowClassLearner::classOfWindowOf(const QSet<pid_t> &processes)
{
    if (!m_connection || processes.isEmpty())
        return QString();
    QList<unsigned int> level{m_root};
    for (int depth = 0; depth < kSearchDepth && !level.isEmpty(); ++depth) {
        QList<unsigned int> next;
        for (unsigned int parent : qAsConst(level)) {
            Reply<xcb_query_tree_reply_t> tree(
                xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, parent), nullptr));
            // A window may be destroyed between two requests; its reply is then null and it is
            // passed over.
            if (!tree)
                continue;
            const xcb_window_t *children = xcb_query_tree_children(tree.get());
            const int count = xcb_query_tree_children_length(tree.get());
            for (int i = 0; i < count; ++i)
                next << children[i];
        }
        for (unsigned int window : qAsConst(next)) {
            Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
                m_connection, xcb_get_window_attributes(m_connection, window), nullptr));
            // Menus, tooltips and splash screens that bypass the window manager are not the window
            // the dock shows.
            if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE ||
                attributes->override_redirect)
                continue;
            // The 256 counts 32-bit units, so up to 1024 bytes are read.
            Reply<xcb_get_property_reply_t> wmClass(xcb_get_property_reply(
                m_connection,
                xcb_get_property(m_connection, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256),
                nullptr));
            if (!wmClass || wmClass->format != 8)
                continue;
            // "instance\0class\0"
            const QByteArray value(static_cast<const char *>(xcb_get_property_value(wmClass.get())),
                                   xcb_get_property_value_length(wmClass.get()));
            const QList<QByteArray> parts = value.split('\0');
            // "editor\0Editor\0" splits into "editor", "Editor" and an empty part, and value(1)
            // gives "Editor". With no second part, value() gives an empty array instead of
            // failing.
            const QString windowClass = QString::fromUtf8(parts.value(1)).trimmed();
            // The class is tested first because ownerOf() costs further round trips to the server.
            if (windowClass.isEmpty() || !processes.contains(ownerOf(window)))
                continue;
            return windowClass;
        }
        level = next;
    }
    return QString();
}

QString WindowClassLearner::waitForClass(pid_t root, int timeoutMs, int intervalMs)
{
    if (!m_connection)
        return QString();
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        // Read anew for each look, as the program may have started more processes since the last
        // one.
        const QSet<pid_t> tree = processTree(root);
        if (tree.isEmpty())
            return QString();
        const QString found = classOfWindowOf(tree);
        if (!found.isEmpty())
            return found;
        // On a broken connection every later look would come back empty until the timeout.
        if (xcb_connection_has_error(m_connection))
            return QString();
        // Blocks the calling thread. The clock is checked only between looks, so the call can
        // outlast timeoutMs by about one interval.
        QThread::msleep(static_cast<unsigned long>(intervalMs));
    }
    return QString();
}
