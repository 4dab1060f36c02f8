# Writes a release archive, a .zip or a .tar.gz (by OUT's name), whose bytes depend on
# its files' contents and names alone: every entry gets the given time, mode 0755 when
# the file is executable here and 0644 otherwise, and nothing else of the machine (no
# access or change times, no owner, no extra fields). Needs perl's IO::Compress and
# Archive::Tar, both part of perl.
# usage: perl archive.pl OUT.zip|OUT.ZIP|OUT.tar.gz EPOCH FILE...   (FILE may be in a folder: BIN/FCW.COM)
use strict;
use warnings;
use POSIX ();
use Archive::Tar;
use IO::Compress::Gzip qw($GzipError);
use IO::Compress::Zip qw($ZipError :zip_method);

# A zip's times are local times: UTC's, whatever the zone of the machine.
$ENV{TZ} = 'UTC';
POSIX::tzset();

my ($out, $epoch, @files) = @ARGV;
die "usage: perl archive.pl OUT.zip|OUT.tar.gz EPOCH FILE...\n" unless defined $epoch && @files;

sub contents {
    my ($name) = @_;
    open(my $in, '<:raw', $name) or die "$name: $!\n";
    local $/;
    my $bytes = <$in>;
    close $in;
    return $bytes;
}

# An executable stays one when the archive is unpacked; umask and owner play no part.
sub mode { return -x $_[0] ? 0755 : 0644; }

if ($out =~ /\.zip$/i) {
    my $zip;
    for my $name (@files) {
        my $bytes = contents($name);
        # The file's type and mode, as Unix unzips read them (the archive is made by Unix);
        # no extra field is asked for, and the bytes are given, not a file, so there is
        # none (Minimal would leave the mode out too, and store 0644 for every file).
        my %entry = (Name => $name, Time => $epoch, Method => ZIP_CM_DEFLATE, -Level => 9,
                     ExtAttr => ((0100000 | mode($name)) << 16), TextFlag => 0, CanonicalName => 1);
        if ($zip) {
            $zip->newStream(%entry) or die "$ZipError\n";
        } else {
            $zip = IO::Compress::Zip->new($out, %entry, Stream => 0) or die "$ZipError\n";
        }
        $zip->print($bytes);
    }
    $zip->close() or die "$ZipError\n";
} elsif ($out =~ /\.tar\.gz$/) {
    my $tar = Archive::Tar->new();
    for my $name (@files) {
        $tar->add_data($name, contents($name),
                       {mode => mode($name), mtime => $epoch, uid => 0, gid => 0, uname => 'root', gname => 'root'})
            or die $tar->error() . "\n";
    }
    my $bytes = $tar->write();
    defined $bytes or die $tar->error() . "\n";
    # No name and no time in the gzip header: the bytes are the tar's alone.
    IO::Compress::Gzip::gzip(\$bytes => $out, Minimal => 1, Time => 0, -Level => 9) or die "$GzipError\n";
} else {
    die "$out: an archive is a .zip or a .tar.gz\n";
}
