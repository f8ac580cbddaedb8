// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Versions as packages state them ("1.2.10", "v2.0", "0.9~rc1"), and which is the newer.
namespace PackageVersion {

// Less than, equal to or greater than zero as `a` is older than, the same as or newer than `b`.
// Runs of digits compare as numbers and the rest by character, '~' before anything, as Debian
// compares upstream versions; a leading "v" is no part of the version. What is no version (see
// isVersion) is older than any version and the same as any other that is none.
int compare(const QString &a, const QString &b);

// Whether `version` says which release it is: it starts with a digit (after a "v"), and is not a
// commit hash. "continuous", "latest", "nightly", "3f2a9c1" and "" name no release, and cannot be
// ordered.
bool isVersion(const QString &version);

} // namespace PackageVersion
