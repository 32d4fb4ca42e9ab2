#pragma once
// A stand-in for ExifTool, for the faults and the old versions the installed one does not
// show on demand. Kept open ("-stay_open True -@ -"), it answers each command with the status
// line the command asked for and its ready line. A command that names a file holding
// "die-here" kills the stand-in before it answers, one holding "slow-here" answers after
// 300 ms, one holding "wait-here" answers once the file `exiftoolStandInGo(folder)` exists,
// one holding "hang-here" never answers, one holding "deaf-here" never answers and ignores
// SIGINT and SIGTERM (it notes its process id in `exiftoolStandInDeaf(folder)` once it does),
// one holding "fail-here" fails with an error line, one holding "cut-here" writes a warning
// and its answer but dies before the ready line's line break. One holding "child-here"
// starts `sleep 1000` and never answers, one holding "flood-here" starts `yes` (writing into
// the stand-in's output) and never answers, one holding "leave-child-here" starts
// `sleep 1000` and answers; each notes its child's process id in
// `exiftoolStandInChild(folder)`.
// Started without "-stay_open" it is a one-off run that acts on the same marks, and answers
// "-ver" with its version. Every start is logged, one line of arguments each, in
// `exiftoolStandInLog(folder)`.

#include "test_support.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <functional>

// How the stand-in's answers look, after the ExifTool versions that gave them.
enum class StandInAnswers {
    Current,         // 12.15 and later: "<status>\n{ready<N>}\n"
    ExtraLineBreak,  // 12.10 to 12.14: an empty line between the status and the ready line
    NoStatus,        // before 12.10: "${status}" stays as it is, and "-q" drops the ready line
    Mute,            // a current one that never answers "-ver" (a broken installation)
};

inline QString exiftoolStandInLog(const QString &folder) { return folder + QStringLiteral("/exiftool-stand-in.log"); }
inline QString exiftoolStandInGo(const QString &folder) { return folder + QStringLiteral("/exiftool-stand-in.go"); }
inline QString exiftoolStandInDeaf(const QString &folder) { return folder + QStringLiteral("/exiftool-stand-in.deaf"); }
inline QString exiftoolStandInChild(const QString &folder)
{
    return folder + QStringLiteral("/exiftool-stand-in.child");
}

inline QString writeExifToolStandIn(const QString &folder, StandInAnswers answers = StandInAnswers::Current)
{
    const QString path = folder + QStringLiteral("/exiftool-stand-in");
    const char *version = answers == StandInAnswers::Current || answers == StandInAnswers::Mute ? "12.57"
        : answers == StandInAnswers::ExtraLineBreak          ? "12.12"
                                                             : "12.05";
    const char *form = answers == StandInAnswers::Mute ? "mute"
        : answers == StandInAnswers::Current          ? "current"
        : answers == StandInAnswers::ExtraLineBreak       ? "extra"
                                                          : "none";
    QByteArray script = R"(#!/usr/bin/perl
$| = 1;
my ($version, $form) = ('@VERSION@', '@FORM@');
if (open(my $log, '>>', "$0.log")) { print $log join(' ', @ARGV), "\n"; close $log; }
sub note {
    my ($file, $text) = @_;
    open(my $f, '>', "$file.part") or die; print $f $text; close $f; rename("$file.part", $file) or die;
}
# The child notes itself before it runs, and the stand-in goes on once it has: so no stop
# comes before the note.
sub start_child {
    if (fork() == 0) { note("$0.child", $$); exec @_; }
    select(undef, undef, undef, 0.01) until -e "$0.child";
}
# The marks every command acts on before it answers.
sub act_on {
    select(undef, undef, undef, 0.3) if grep { /slow-here/ } @_;
    select(undef, undef, undef, 0.01) until !grep({ /wait-here/ } @_) || -e "$0.go";
    sleep 3600 if grep { /hang-here/ } @_;
    if (grep { /deaf-here/ } @_) { $SIG{INT} = $SIG{TERM} = 'IGNORE'; note("$0.deaf", $$); sleep 3600; }
    if (grep { /leave-child-here/ } @_) { start_child('sleep', '1000'); }
    elsif (grep { /child-here/ } @_) { start_child('sleep', '1000'); sleep 3600; }
    if (grep { /flood-here/ } @_) { start_child('yes'); sleep 3600; }
}
unless (grep { $_ eq '-stay_open' } @ARGV) {
    if ("@ARGV" eq '-ver') { sleep 3600 if $form eq 'mute'; print "$version\n"; exit 0; }
    act_on(@ARGV);
    if (grep { /fail-here/ } @ARGV) { print "Error: cannot write fail-here\n"; exit 1; }
    exit 0;
}
my @command;
while (my $line = <STDIN>) {
    chomp $line;
    if ($line =~ /^-execute(\d*)$/) {
        my $id = $1;
        kill 'KILL', $$ if grep { /die-here/ } @command;
        act_on(@command);
        my $code = 0;
        if (grep { /fail-here/ } @command) { print "Error: cannot write fail-here\n"; $code = 1; }
        my $status = '';
        for my $i (0 .. $#command - 1) {
            $status = $command[$i + 1] if $command[$i] eq '-echo3';
        }
        $status =~ s/\$\{status\}/$code/ unless $form eq 'none';
        if (grep { /cut-here/ } @command) { print "Warning: cut short\n$status\n{ready$id}"; kill 'KILL', $$; }
        print "$status\n";
        print "\n" if $form eq 'extra';
        print "{ready$id}\n" unless $form eq 'none' && grep { $_ eq '-q' } @command;
        @command = ();
    } elsif ($line eq 'False' && @command && $command[-1] eq '-stay_open') {
        exit 0;
    } else {
        push @command, $line;
    }
}
)";
    script.replace("@VERSION@", version).replace("@FORM@", form);
    if (!testsupport::writeFile(path, script))
        return {};
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// Whether a process with this id exists and has not ended (a zombie has).
inline bool processRunning(qint64 pid)
{
    const char state = testsupport::processState(pid);
    return state != 0 && state != 'Z' && state != 'X';
}

// Whether a process with this id still runs as a kept-open ExifTool (or its stand-in). One
// that is on its way out (no command line any more) still counts; one ended counts not.
inline bool sessionProcessAlive(qint64 pid)
{
    if (!processRunning(pid))
        return false;
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    const QByteArray command = cmdline.open(QIODevice::ReadOnly) ? cmdline.readAll() : QByteArray();
    return command.isEmpty() || command.contains("-stay_open");
}

// Waits until `done` answers true, looking every 10 ms, for at most `ms` (processes that end
// outside this program report nothing); answers `done` at the end.
inline bool waitUntil(const std::function<bool()> &done, int ms = 20000)
{
    QElapsedTimer waited;
    waited.start();
    while (!done() && !waited.hasExpired(ms))
        QThread::msleep(10);
    return done();
}
