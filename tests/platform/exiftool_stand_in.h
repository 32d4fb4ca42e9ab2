#pragma once
// A stand-in for a running ExifTool, for the faults the real one does not show on demand.
// It answers each command with the status line the command asked for and its ready line;
// a command that names a file holding "die-here" kills the stand-in before it answers,
// one holding "slow-here" answers after 300 ms, one holding "hang-here" never answers.
// Started without "-stay_open" it is a one-off run: it ends at once, after 300 ms or never,
// by the same marks in its arguments.

#include "test_support.h"

#include <QFile>

inline QString writeExifToolStandIn(const QString &folder)
{
    const QString path = folder + QStringLiteral("/exiftool-stand-in");
    const QByteArray script = R"(#!/usr/bin/perl
$| = 1;
unless (grep { $_ eq '-stay_open' } @ARGV) {
    select(undef, undef, undef, 0.3) if grep { /slow-here/ } @ARGV;
    sleep 3600 if grep { /hang-here/ } @ARGV;
    exit 0;
}
my @command;
while (my $line = <STDIN>) {
    chomp $line;
    if ($line =~ /^-execute(\d*)$/) {
        my $id = $1;
        kill 'KILL', $$ if grep { /die-here/ } @command;
        select(undef, undef, undef, 0.3) if grep { /slow-here/ } @command;
        sleep 3600 if grep { /hang-here/ } @command;
        my $status = '';
        for my $i (0 .. $#command - 1) {
            $status = $command[$i + 1] if $command[$i] eq '-echo3';
        }
        $status =~ s/\$\{status\}/0/;
        print "$status\n{ready$id}\n";
        @command = ();
    } elsif ($line eq 'False' && @command && $command[-1] eq '-stay_open') {
        exit 0;
    } else {
        push @command, $line;
    }
}
)";
    if (!testsupport::writeFile(path, script))
        return {};
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// Whether a process with this id still runs as a kept-open ExifTool (or its stand-in). One
// that is on its way out (no command line any more) still counts; one ended counts not.
inline bool sessionProcessAlive(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray fields = stat.readAll();
    const qsizetype state = fields.lastIndexOf(") ") + 2;
    if (state < 2 || fields.mid(state, 1) == "Z" || fields.mid(state, 1) == "X")
        return false;
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    const QByteArray command = cmdline.open(QIODevice::ReadOnly) ? cmdline.readAll() : QByteArray();
    return command.isEmpty() || command.contains("-stay_open");
}
