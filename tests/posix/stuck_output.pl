#!/usr/bin/perl
# A test helper: runs a command with standard output a pipe that nobody reads and that
# will take only ROOM more bytes (a pipe of one page, filled up to that), waits until the
# command (or the process it becomes, or its last descendant, as under strace) waits to
# write to it (the kernel names the wait pipe_write, or anon_pipe_write), sends SIGNAL
# there (TERM unless given; Wine turns INT into a console's Ctrl+C), and then writes what
# the command put in the pipe to OUT. Exits as a shell reports the command's end: its status, or 128 + its signal (137
# when it had to be killed, not having ended on the signal within 5 seconds); 124 when the
# command did not come to wait on the pipe within 20 seconds.
# With --early MARK, the signal is sent once before that too, as soon as the file MARK is
# there (the fault shim makes it when the write-back starts).
# usage: stuck_output.pl [--signal NAME] [--early MARK] ROOM OUT COMMAND...
use strict;
use warnings;
use POSIX qw(:sys_wait_h);
use Time::HiRes qw(sleep);

my $signal = "TERM";
my $early;
while (@ARGV && $ARGV[0] =~ /^--(signal|early)$/) {
    my ($option, $value) = splice(@ARGV, 0, 2);
    if ($option eq "--signal") {
        $signal = $value;
    } else {
        $early = $value;
    }
}
my ($room, $out, @command) = @ARGV;
my $page = 4096;
my $F_SETPIPE_SZ = 1031;
pipe(my $reader, my $writer) or die "pipe: $!\n";
fcntl($writer, $F_SETPIPE_SZ, $page) or die "F_SETPIPE_SZ: $!\n";
# One write, so that the bytes fill one page of the pipe and later writes join them there
# until it is full.
my $fill = $page - $room;
syswrite($writer, "f" x $fill) == $fill or die "fill: $!\n";

my $pid = fork() // die "fork: $!\n";
if ($pid == 0) {
    close $reader;
    open(STDOUT, ">&", $writer) or die "stdout: $!\n";
    exec @command or die "exec: $!\n";
}
close $writer;

# The process that writes: the command, or where it has children (strace), the last of them.
sub writer_of {
    my $p = shift;
    for (;;) {
        open(my $c, "<", "/proc/$p/task/$p/children") or return $p;
        my @kids = split ' ', (<$c> // "");
        close $c;
        return $p unless @kids;
        $p = $kids[-1];
    }
}

my $waited = 0;
for (1 .. 2000) {
    last if waitpid($pid, WNOHANG) != 0;
    my $w = writer_of($pid);
    if (defined $early && -e $early) {
        kill $signal, $w;
        undef $early;
    }
    if (open(my $f, "<", "/proc/$w/wchan")) {
        my $wchan = <$f> // "";
        close $f;
        if ($wchan =~ /pipe_write/) {
            kill $signal, $w;
            $waited = 1;
            last;
        }
    }
    sleep 0.01;
}
# A run that holds the signal back is ended after 5 seconds with SIGKILL, which shows.
my $status;
if ($waited) {
    for (1 .. 500) {
        last if waitpid($pid, WNOHANG) == $pid;
        sleep 0.01;
    }
    if (kill(0, $pid) && waitpid($pid, WNOHANG) == 0) {
        kill "KILL", writer_of($pid), $pid;
        waitpid($pid, 0);
    }
    $status = $?;
} elsif (waitpid($pid, WNOHANG) == $pid) {
    $status = $?;
} else {
    kill "KILL", $pid;
    waitpid($pid, 0);
    $status = 124 << 8;
}

my $bytes = "";
{
    local $/;
    $bytes = <$reader> // "";
}
open(my $o, ">", $out) or die "$out: $!\n";
binmode $o;
print $o substr($bytes, $fill);
close $o;
exit(($status & 127) ? 128 + ($status & 127) : $status >> 8);
