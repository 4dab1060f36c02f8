# Writes the web page with the tool's module in it: the template's @FCW_MODULE@ becomes
# the module as base64 (one line), @FCW_VERSION@ the version. The page's bytes depend on
# these three alone.
# usage: perl web-page.pl MODULE.wasm TEMPLATE.html VERSION OUT.html
use strict;
use warnings;
use MIME::Base64 qw(encode_base64);

my ($wasm, $template, $version, $out) = @ARGV;
die "usage: perl web-page.pl MODULE.wasm TEMPLATE.html VERSION OUT.html\n" unless defined $out;

sub contents {
    my ($name) = @_;
    open(my $in, '<:raw', $name) or die "$name: $!\n";
    local $/;
    my $bytes = <$in>;
    close $in;
    return $bytes;
}

my $module = encode_base64(contents($wasm), '');
my $page = contents($template);
$page =~ s/\@FCW_MODULE\@/$module/g;
$page =~ s/\@FCW_VERSION\@/$version/g;
# Written beside the page and renamed over it, so that a failed write leaves no half page
# (under a name of this run's own: two targets of the build may make the page at once).
my $part = "$out.$$.part";
open(my $o, '>:raw', $part) or die "$part: $!\n";
print $o $page or die "$part: $!\n";
close $o or die "$part: $!\n";
rename($part, $out) or die "$out: $!\n";
