# Checks that the code of a .COM program made by cmake/bcc.cmake holds no instruction
# newer than the 8086. The code is the text of the objects ld86 linked, in the order they
# were linked, each rounded up to 4 bytes as ld86 lays them out (size86 gives each one's
# text); every function (a text symbol of the map) is disassembled on its own, so that
# the padding between objects never throws the decoding out of step, and the data (the
# messages, the device names) is never decoded. A jump table, which bcc would put in the
# code for a switch of many cases, would be decoded as instructions: none is allowed.
# usage: perl code-8086.pl FCW.COM MAP   (MAP.order beside the map; the .s files of the
#        objects beside them)
use strict;
use warnings;

my ($com, $map) = @ARGV;
die "usage: perl code-8086.pl COM MAP\n" unless defined $map;

# The objects linked ("+" in the map's list of modules), in link order.
open(my $m, "<", $map) or die "$map: $!\n";
my @map = <$m>;
close $m;
my %linked = map { m{\+(\S+\.o)$} ? ((split m{/}, $1)[-1] => 1) : () } @map;
open(my $o, "<", "$map.order") or die "$map.order: $!\n";
my @order = grep { $linked{(split m{/})[-1]} } map { chomp; $_ } <$o>;
close $o;
my $text_end = 0x100;
my $tables = 0;
my @parts;
for my $object (@order) {
    open(my $sz, "-|", "size86", $object) or die "size86: $!\n";
    my @size = <$sz>;
    close $sz;
    my ($text, $data) = split ' ', $size[1];
    $text_end += ($text + 3) & ~3;
    (my $part = (split m{/}, $object)[-1]) =~ s/\.o$//;
    push @parts, "$part $text" . ($data ? " (data $data)" : "");
    (my $listing = $object) =~ s/\.o$/.s/;
    if (open(my $s, "<", $listing)) {
        while (<$s>) {
            if (/^seg\tcs/) {
                print "jump table in the code: $listing: $_";
                ++$tables;
            }
        }
        close $s;
    }
}

# Where each function starts: the text symbols (segment 0) of the map.
my %starts;
for (@map) {
    my @f = split;
    $starts{hex $f[-2]} = 1 if @f >= 5 && $f[-3] eq "0" && $f[-2] =~ /^[0-9a-f]{8}$/;
}
my @starts = sort { $a <=> $b } grep { $_ >= 0x100 && $_ < $text_end } keys %starts;
die "code-8086: no text symbol at 0x100\n" unless @starts && $starts[0] == 0x100;

# Opcodes (after any prefix an 8086 has) that an 8086 does not know.
my %newer = (
    0x0F => "286: a two-byte opcode", 0x60 => "186: PUSHA", 0x61 => "186: POPA", 0x62 => "186: BOUND",
    0x63 => "286: ARPL", 0x64 => "386: FS prefix", 0x65 => "386: GS prefix",
    0x66 => "386: operand-size prefix", 0x67 => "386: address-size prefix", 0x68 => "186: PUSH imm16",
    0x69 => "186: IMUL imm16", 0x6A => "186: PUSH imm8", 0x6B => "186: IMUL imm8", 0x6C => "186: INSB",
    0x6D => "186: INSW", 0x6E => "186: OUTSB", 0x6F => "186: OUTSW", 0xC0 => "186: shift by imm8",
    0xC1 => "186: shift by imm8", 0xC8 => "186: ENTER", 0xC9 => "186: LEAVE", 0xF1 => "386: ICEBP",
    map { $_ => "8087: a coprocessor instruction" } 0xD8 .. 0xDF,
);
my %prefix = map { $_ => 1 } 0x26, 0x2E, 0x36, 0x3E, 0xF0, 0xF2, 0xF3;

my ($count, $found) = (0, 0);
my @bounds = (@starts, $text_end);
for my $i (0 .. $#starts) {
    my ($lo, $hi) = ($bounds[$i], $bounds[$i + 1]);
    next if $lo == $hi;
    # A list, not a string: no shell between, whatever the folder's name.
    open(my $dump, "-|", "objdump", "-D", "-b", "binary", "-m", "i8086", "--adjust-vma=0x100",
         "--start-address=$lo", "--stop-address=$hi", $com) or die "objdump: $!\n";
    my @lines = <$dump>;
    close $dump;
    for (@lines) {
        next unless /^\s*([0-9a-f]+):\t((?:[0-9a-f]{2} )+)\s*\t?(.*)$/;
        ++$count;
        my @code = map { hex } split ' ', $2;
        my $k = 0;
        ++$k while $k < @code && $prefix{$code[$k]};
        if ($k < @code && exists $newer{$code[$k]}) {
            printf "%#06x: %-20s %-28s %s\n", hex $1, $2, $3, $newer{$code[$k]};
            ++$found;
        }
    }
}
printf "code 0x100-%#x (%d bytes), %d functions, %d instructions: %d newer than the 8086, %d jump tables\n",
    $text_end, $text_end - 0x100, scalar @starts, $count, $found, $tables;
print "code and data by object, in bytes: ", join(", ", @parts), "\n";
# The memory the program needs, which its start-up checks: up to the end of its storage.
# (The module's name, first on a symbol's line, is its path, which may hold spaces.)
my ($end) = map { /\s__end\s+\d+\s+([0-9a-f]{8})\s/ ? $1 : () } @map;
printf "memory needed: %d bytes from the program segment prefix (%d paragraphs)\n", hex $end, (hex($end) + 15) >> 4
    if defined $end;
exit($found || $tables || $count == 0 ? 1 : 0);
