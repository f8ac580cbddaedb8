// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the benchmark's parts share: the figures they report, medians, and commands run side by side.
#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <QVector>

QTextStream &benchOut();

struct Figure
{
    QString line;
    bool ok;
    bool counted = true; // false for a figure that could not be measured here
};

double median(QVector<double> values);
double seconds(const QElapsedTimer &timer);

// Runs a command with its output discarded and waits for it; true when it exited with 0.
// `peakKiB`, when given, receives its peak resident memory.
bool runQuiet(const QString &program, const QStringList &arguments,
              const QProcessEnvironment &environment = {}, qint64 *peakKiB = nullptr,
              const QString &workingFolder = QString());
double timeCommand(const QString &program, const QStringList &arguments,
                   const QProcessEnvironment &environment = {});

void writeFile(const QString &path, const QByteArray &content);

// oursName, when given, says what of ours was timed ("name: load X s vs ...").
Figure ratioFigure(const QString &name, double ours, const QString &baseName, double base, double target,
                   const QString &oursName = QString());
