#pragma once
// A stand-in for ExifTool kept open in a batch's session ("-stay_open True -@ -") that passes
// each command on to the real ExifTool, but for those that its Perl sub `answer` takes on:
// for a full disk, a file replaced meanwhile, ExifTool's own fallbacks. `answer` gets the
// command's arguments and returns its output and exit code, or nothing to pass it on;
// `run_real` (the arguments, to the real ExifTool) is there for it to use. Started without
// "-stay_open" it is the real ExifTool.

#include "test_support.h"

#include <QFile>
#include <QStandardPaths>

// Text for a single-quoted Perl string.
inline QByteArray perlQuoted(const QString &text)
{
    return text.toUtf8().replace("\\", "\\\\").replace("'", "\\'");
}

inline QString writeExifToolProxy(const QString &path, const QByteArray &answer)
{
    QByteArray script = R"(#!/usr/bin/perl
$| = 1;
my $real = '@REAL@';
exec($real, @ARGV) unless grep { $_ eq '-stay_open' } @ARGV;
sub run_real {
    open(my $args, '>', "$0.args") or die;
    print $args map { "$_\n" } @_;
    close $args;
    open(my $run, '-|', $real, '-@', "$0.args") or die;
    local $/;
    my $output = <$run> // '';
    close $run;
    return ($output, $? >> 8);
}
@ANSWER@
my @command;
while (my $line = <STDIN>) {
    chomp $line;
    exit 0 if $line eq 'False' && @command && $command[-1] eq '-stay_open';
    if ($line !~ /^-execute(\d*)$/) { push @command, $line; next; }
    my ($id, $status, @lines) = ($1, '');
    while (@command) {
        my $word = shift @command;
        if ($word eq '-echo3') { $status = shift @command; } else { push @lines, $word; }
    }
    my ($output, $code) = answer(@lines);
    ($output, $code) = run_real(@lines) unless defined $code;
    $status =~ s/\$\{status\}/$code/;
    print $output, "$status\n{ready$id}\n";
}
)";
    script.replace("@REAL@", perlQuoted(QStandardPaths::findExecutable(QStringLiteral("exiftool"))))
        .replace("@ANSWER@", answer);
    if (!testsupport::writeFile(path, script))
        return {};
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}
