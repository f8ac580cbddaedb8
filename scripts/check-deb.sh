#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the built Debian package on this machine, as a user meets it: lintian, then
# `apt-get install` of the .deb, the installed program run headless from /usr with a private data
# home, the installed desktop entry and AppStream data, and `apt-get remove`, which must leave the
# programs the user installed with Orvexa working. The package is removed again at the end, also
# when a check fails.
#
# Usage: check-deb.sh [folder with the .deb, default build-deb] [test build folder, default build]
# Installing and removing go through sudo when not run as root; make deb-check builds what this
# needs first.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD

deb_dir=${1:-build-deb}
build_dir=${2:-build}
# Each step has its own bound, so that a hung step fails the check instead of holding up the run.
step_limit=${ORVEXA_CHECK_STEP_TIMEOUT:-300}

say() { printf 'check-deb.sh: %s\n' "$*"; }
die() {
    say "$*" >&2
    exit 1
}

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}
version=$(dpkg-parsechangelog -SVersion)
project_version=$(sed -n 's/^project(orvexa VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt)
arch=$(dpkg --print-architecture)
deb=$deb_dir/orvexa_${version}_${arch}.deb
changes=$deb_dir/orvexa_${version}_${arch}.changes
fixture=$build_dir/tests/fixtures/basic.AppImage
[ -f "$deb" ] || die "$deb is missing; build it with: make deb"
[ -f "$fixture" ] || die "$fixture is missing; build the tests with: make build"
deb=$(readlink -f "$deb")
# The .changes file covers the debug symbols package and the build record too.
lint=$deb
[ -f "$changes" ] && lint=$(readlink -f "$changes")
fixture=$(readlink -f "$fixture")

# Two checkouts on one machine would install and remove the same system package under each other.
# Opened for reading, so that whoever created the lock file first, every user can take the lock.
lock=/run/lock/orvexa-check-deb.lock
[ -e "$lock" ] || : >>"$lock"
exec 9<"$lock"
flock -w 1800 9 || die "another package check has held the lock for 30 minutes"

installed_status() { dpkg-query -W -f='${db:Status-Abbrev}' orvexa 2>/dev/null | tr -d ' ' || true; }
case "$(installed_status)" in
'' | un | pn | rc) ;;
*) die "orvexa is installed on this machine already; this check installs and removes it, so remove it first (apt-get remove orvexa)" ;;
esac

apt() {
    as_root timeout "$step_limit" env DEBIAN_FRONTEND=noninteractive apt-get -y -o DPkg::Lock::Timeout=600 "$@"
}

box=$(mktemp -d "${TMPDIR:-/tmp}/orvexa-check-deb.XXXXXX")
cleanup() {
    local status=$?
    case "$(installed_status)" in
    '' | un | pn | rc) ;;
    *)
        say "removing the orvexa package"
        apt remove orvexa >"$box/cleanup.log" 2>&1 ||
            { cat "$box/cleanup.log" >&2; as_root dpkg --remove --force-remove-reinstreq orvexa || true; }
        ;;
    esac
    rm -rf "$box"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

passed=0
failed=0
check() {
    local what=$1
    shift
    if "$@"; then
        say "PASS: $what"
        passed=$((passed + 1))
    else
        say "FAIL: $what"
        failed=$((failed + 1))
    fi
}

# The user's side: everything the installed program writes stays inside the box.
data=$box/data
mkdir -p "$box/home" "$data" "$box/tmp" "$box/run"
chmod 700 "$box/run"
as_user() {
    timeout "$step_limit" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME="$box/home" XDG_DATA_HOME="$data" \
        TMPDIR="$box/tmp" XDG_RUNTIME_DIR="$box/run" LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8 "$@"
}

# --- The package file --------------------------------------------------------------------------

versions_agree() {
    local packaged
    packaged=$(dpkg-deb -f "$deb" Version)
    [ "$packaged" = "$project_version" ] || {
        say "the package is version $packaged, CMakeLists.txt says $project_version"
        return 1
    }
}
check "the package's version is the project's ($project_version)" versions_agree

lintian_clean() {
    local status=0
    timeout "$step_limit" lintian --fail-on error --info --pedantic "$lint" >"$box/lintian.txt" 2>&1 || status=$?
    sed 's/^/    /' "$box/lintian.txt"
    [ "$status" -eq 0 ] && ! grep -q '^E: ' "$box/lintian.txt"
}
check "lintian reports no error" lintian_clean

# The files as packaged, for the AppStream tree check and for comparing with what gets installed.
mkdir "$box/root"
dpkg-deb -x "$deb" "$box/root"
tree_valid() {
    local status=0
    timeout "$step_limit" appstreamcli validate-tree --no-net "$box/root" >"$box/tree.txt" 2>&1 || status=$?
    sed 's/^/    /' "$box/tree.txt"
    [ "$status" -eq 0 ] && ! grep -qE '^ *[EW]: ' "$box/tree.txt"
}
check "appstreamcli validate-tree passes on the package's files (the metadata finds its desktop entry)" tree_valid

# --- Installing --------------------------------------------------------------------------------

say "installing $deb with apt-get"
apt install "$deb" >"$box/install.log" 2>&1 || {
    cat "$box/install.log" >&2
    die "apt-get install of the package failed"
}
check "apt-get installed the package" test "$(installed_status)" = ii

binary=$(readlink -f /usr/bin/orvexa || true)
libexec=$(dirname "$binary")
installed_file() { dpkg -L orvexa | grep -xF "$1" >/dev/null; }
check "/usr/bin/orvexa leads to the packaged executable" installed_file "$binary"
check "runapp.py is installed beside the executable" installed_file "$libexec/runapp.py"
check "orvexa-wizard, the window, is installed beside the executable" installed_file "$libexec/orvexa-wizard"
check "orvexa-launch-doctor is installed beside the executable" installed_file "$libexec/orvexa-launch-doctor"

# A command shows no window: the widget stack and the platform's libraries stay out of it.
no_widget_stack() {
    local loaded
    loaded=$(LD_TRACE_LOADED_OBJECTS=1 "$binary") || return 1
    ! grep -E 'libQt5(Gui|Widgets)|libdtk' <<<"$loaded"
}
check "the installed command line loads no widget stack" no_widget_stack

# Without a display, `orvexa FILE` reaches the window program, which says so.
window_reached() {
    local status=0
    as_user env -u DISPLAY -u WAYLAND_DISPLAY orvexa "$fixture" >/dev/null 2>"$box/window.txt" || status=$?
    [ "$status" = 1 ] && grep -qF 'cannot open display' "$box/window.txt" || {
        say "orvexa FILE without a display ended with $status: $(cat "$box/window.txt")"
        return 1
    }
}
check "orvexa FILE starts the window program from /usr/bin" window_reached

version_runs() {
    local out
    out=$(as_user orvexa --version) || return 1
    [ "$out" = "orvexa $project_version" ] || {
        say "orvexa --version printed: $out"
        return 1
    }
}
check "the installed orvexa --version runs and prints orvexa $project_version" version_runs

# The program's own texts are Chinese; English output shows the catalogue was found from /usr.
help_in_english() {
    local out
    out=$(as_user orvexa --help) || return 1
    grep -F 'orvexa uninstall NAME' <<<"$out" >/dev/null
}
check "orvexa --help under en_US.UTF-8 is English (catalogue found)" help_in_english

installs() {
    cp "$fixture" "$box/Demo.AppImage"
    as_user orvexa install "$box/Demo.AppImage" --name Demo >"$box/out.txt" 2>"$box/err.txt" || {
        tail -n 20 "$box/err.txt"
        return 1
    }
    grep -qF 'Installed “Demo”.' "$box/out.txt" || {
        say "orvexa install printed: $(cat "$box/out.txt")"
        return 1
    }
}
check "orvexa install of a fixture package works headless and answers in English" installs

# name, entry, package and home of the installed program, as `orvexa list --json` tells them
as_user orvexa list --json >"$box/list.json" 2>/dev/null || true
listed() {
    python3 -c 'import json, sys
programs = [p for p in json.load(open(sys.argv[1])) if p["name"] == "Demo"]
print(programs[0][sys.argv[2]] if len(programs) == 1 else "")' "$box/list.json" "$1" 2>/dev/null || true
}
entry=$(listed entry)
package=$(listed package)
home=$(listed home)
check "orvexa list --json shows the program, its entry and its package copy" \
    test -n "$entry" -a -f "$entry" -a -f "$package"

exec_line() { sed -n 's/^Exec=//p' "$entry" | head -n 1; }
script_from_usr() {
    local line expected
    line=$(exec_line)
    expected="python3 $data/appimages/runapp.py "
    [ "${line#"$expected"}" != "$line" ] || {
        say "the entry's Exec is: $line"
        return 1
    }
    # The copy differs from the installed script only in the line that names the doctor.
    cmp -s <(grep -v '^LAUNCH_DOCTOR = ' "$data/appimages/runapp.py") \
        <(grep -v '^LAUNCH_DOCTOR = ' "$libexec/runapp.py") || {
        say "$data/appimages/runapp.py is not a copy of $libexec/runapp.py"
        return 1
    }
}
check "the entry starts the data home's runapp.py, copied from the installed one" script_from_usr

# The data home's copy of the launcher script names the doctor beside the installed orvexa.
script_finds_doctor() {
    local found
    found=$(python3 -c 'import importlib.util, sys
spec = importlib.util.spec_from_file_location("runapp", sys.argv[1])
runapp = importlib.util.module_from_spec(spec)
spec.loader.exec_module(runapp)
print(runapp.doctor_program())' "$data/appimages/runapp.py")
    [ "$found" = "$libexec/orvexa-launch-doctor" ] || {
        say "the script found ${found:-nothing}"
        return 1
    }
}
check "the launcher script finds $libexec/orvexa-launch-doctor" script_finds_doctor

# --- The installed desktop entry, AppStream data and icon ---------------------------------------

desktop=/usr/share/applications/orvexa.desktop
metainfo=$(dpkg -L orvexa | grep '^/usr/share/metainfo/.*\.metainfo\.xml$' || true)
desktop_valid() {
    local status=0
    desktop-file-validate "$desktop" >"$box/desktop.txt" 2>&1 || status=$?
    sed 's/^/    /' "$box/desktop.txt"
    [ "$status" -eq 0 ] && ! grep -qE ': (error|warning): ' "$box/desktop.txt"
}
check "desktop-file-validate passes on $desktop" desktop_valid

metainfo_valid() {
    local status=0
    [ -n "$metainfo" ] || return 1
    appstreamcli validate --no-net "$metainfo" >"$box/metainfo.txt" 2>&1 || status=$?
    sed 's/^/    /' "$box/metainfo.txt"
    [ "$status" -eq 0 ] && ! grep -qE '^[EW]: ' "$box/metainfo.txt"
}
check "appstreamcli validate passes on ${metainfo:-the installed metainfo file}" metainfo_valid

newest_release_is_ours() {
    local newest
    newest=$(grep -o '<release [^>]*version="[^"]*"' "$metainfo" | head -n 1 | sed 's/.*version="\([^"]*\)"/\1/')
    [ "$newest" = "$project_version" ] || {
        say "the metainfo's newest release is ${newest:-missing}, the project is at $project_version"
        return 1
    }
}
check "the metainfo's newest release is $project_version" newest_release_is_ours

# The entry and the store's metadata must agree on the file types Orvexa opens.
same_types() {
    local from_entry from_metainfo
    from_entry=$(sed -n 's/^MimeType=//p' "$desktop" | tr ';' '\n' | sed '/^$/d' | sort)
    from_metainfo=$(grep -o '<mediatype>[^<]*</mediatype>' "$metainfo" | sed 's/<[^>]*>//g' | sort)
    if [ -z "$from_entry" ] || [ "$from_entry" != "$from_metainfo" ]; then
        say "entry: $(tr '\n' ' ' <<<"$from_entry"); metainfo: $(tr '\n' ' ' <<<"$from_metainfo")"
        return 1
    fi
}
check "the metainfo's media types are the desktop entry's MimeType" same_types

icon_installed() {
    local name size
    name=$(sed -n 's/^Icon=//p' "$desktop")
    installed_file "/usr/share/icons/hicolor/scalable/apps/$name.svg" || return 1
    for size in 48 128; do
        installed_file "/usr/share/icons/hicolor/${size}x${size}/apps/$name.png" || return 1
        [ "$(identify -format '%wx%h' "/usr/share/icons/hicolor/${size}x${size}/apps/$name.png")" = "${size}x${size}" ] ||
            return 1
    done
}
check "the entry's icon is installed in hicolor: scalable, 48 and 128 px" icon_installed

# The screenshots are published from docs/screenshots; a renamed or resized file breaks the store page.
screenshots_exist() {
    local url width height file ok=0
    while read -r width height url; do
        file=$source_dir/docs/screenshots/${url#*/docs/screenshots/}
        if [ ! -f "$file" ]; then
            say "no $file for $url"
            ok=1
        elif [ "$(identify -format '%wx%h' "$file")" != "${width}x${height}" ]; then
            say "$file is not ${width}x${height}"
            ok=1
        fi
    done < <(sed -n 's|.*<image[^>]*width="\([0-9]*\)" height="\([0-9]*\)">\([^<]*\)</image>.*|\1 \2 \3|p' "$metainfo")
    [ "$ok" -eq 0 ] && grep -q '<image' "$metainfo"
}
check "every screenshot in the metainfo is a file of docs/screenshots of the stated size" screenshots_exist

# --- Removing ----------------------------------------------------------------------------------

say "removing the package with apt-get"
apt remove orvexa >"$box/remove.log" 2>&1 || cat "$box/remove.log" >&2
removed() {
    case "$(installed_status)" in
    '' | un | pn | rc) ;;
    *) return 1 ;;
    esac
    [ ! -e /usr/bin/orvexa ] && [ ! -e "$libexec" ]
}
check "apt-get remove orvexa removed the program" removed

user_files_left() { [ -f "$entry" ] && [ -f "$package" ] && [ -d "$home" ] && [ -f "$data/appimages/runapp.py" ]; }
check "the user's entry, package copy, home and launcher script are left alone" user_files_left

# Launched as the desktop does it: the package starts with its private home, without Orvexa.
starts_without_orvexa() {
    local log=$box/started waited=0
    (cd "$box" && as_user env ORVEXA_FIXTURE_LOG="$log" gio launch "$entry") || return 1
    # gio returns once the program is started, not when it is done: give it ten seconds.
    while [ "$waited" -lt 100 ]; do
        [ -s "$log" ] && tr '\0' '\n' <"$log" | grep -xF "HOME=$home" >/dev/null && return 0
        sleep 0.1
        waited=$((waited + 1))
    done
    say "the package did not start with HOME=$home"
    return 1
}
check "the installed program still starts from its entry" starts_without_orvexa

say "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
