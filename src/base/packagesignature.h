// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The signature an ELF package carries, checked with gpgv. The AppImage format signs, as an armored
// detached OpenPGP signature kept in the `.sha256_sig` section, the text of the file's SHA-256
// digest in hexadecimal, computed with the signature's own section filled with zeros; the signer's
// public key may travel in the `.sig_key` section, which the digest also takes as zeros so that the
// key can be put in after signing. The format's text names `.upd_info` as the second zeroed section
// instead; a signature made that way is accepted too.
//
// An embedded key only says who signed, not that the signer is trusted: compare `fingerprint` with
// the one the installed version was signed with before accepting an update.
//
// Blocking (hashing, gpgv): call it on the pool.
struct PackageSignature
{
    enum class State {
        Unsigned,     // no signature, or an empty (all-zero) signature section
        Signed,       // a good signature by the key with `fingerprint`
        Unverifiable, // signed, but nothing here can check it: no key to check with, or no gpgv
        Invalid,      // a signature that does not match the package
    };

    State state = State::Unsigned;
    QString fingerprint; // of the signing key's primary key, 40 upper-case hex digits, when Signed
    // Every key with a good signature, `fingerprint` first: a publisher moving to a new key signs
    // with the old one as well, so that the move can be trusted.
    QStringList fingerprints;
    QString error; // why, in the user's language, when Unverifiable or Invalid

    // Checks the package at `path` with the key it carries, or with the keys in `keyring` (a file
    // gpgv takes with --keyring) when that is given.
    static PackageSignature verify(const QString &path, const QString &keyring = QString());

    // The text that is signed: the SHA-256 of the file with the `zeroed` sections' bytes read as
    // zeros, in lower-case hexadecimal. Empty when the file cannot be read.
    static QByteArray signedDigest(const QString &path, const QList<QByteArray> &zeroed);

    // The binary form of an armored OpenPGP key block (as gpg --dearmor writes it): armor header
    // lines ("Version: ...") up to the blank line and the checksum line are not part of it. Binary
    // input is returned as it is, and anything else gives an empty array.
    static QByteArray dearmor(const QByteArray &armored);
};
