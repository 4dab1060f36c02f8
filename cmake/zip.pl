# Writes a zip archive whose bytes depend on its files' contents and names alone: every
# entry gets the given time and plain permissions, and no extra fields (no access or
# change times, no owner).
# usage: perl zip.pl OUT.zip EPOCH FILE...
use strict;
use warnings;
use POSIX ();
use IO::Compress::Zip qw($ZipError :zip_method);

# A zip's times are local times: UTC's, whatever the zone of the machine.
$ENV{TZ} = 'UTC';
POSIX::tzset();

my ($out, $epoch, @files) = @ARGV;
die "usage: perl zip.pl OUT.zip EPOCH FILE...\n" unless defined $epoch && @files;
my $zip;
for my $name (@files) {
    open(my $in, '<:raw', $name) or die "$name: $!\n";
    local $/;
    my $bytes = <$in>;
    close $in;
    my %entry = (Name => $name, Time => $epoch, Minimal => 1, Method => ZIP_CM_DEFLATE,
                 ExtAttr => (0100644 << 16), TextFlag => 0, CanonicalName => 1);
    if ($zip) {
        $zip->newStream(%entry) or die "$ZipError\n";
    } else {
        $zip = IO::Compress::Zip->new($out, %entry, Stream => 0) or die "$ZipError\n";
    }
    $zip->print($bytes);
}
$zip->close() or die "$ZipError\n";
