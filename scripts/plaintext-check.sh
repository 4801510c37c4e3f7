#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a widget source could show text from outside as markup: a label made without the helper of
# gui/plaintext.h (new QLabel, or a QLabel subclass that never calls PlainLabel(this)), a static
# QMessageBox function, a message box never set to plain text, or a tooltip, a combo entry's tip or a
# window title given without the helper. Lists the offending lines.
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t sources < <(git ls-files 'gui/*.cpp' 'gui/*.h' 'app/*.cpp' 'app/*.h')
perl -e '
    my $bad = 0;
    for my $file (@ARGV) {
        next if $file eq "gui/plaintext.cpp"; # the helper itself
        open(my $in, "<", $file) or die "$file: $!";
        my $text = do { local $/; <$in> };
        my @lines = split /\n/, $text, -1;
        my $tell = sub {
            my ($at, $why) = @_;
            my $line = () = substr($text, 0, $at) =~ /\n/g;
            (my $shown = $lines[$line]) =~ s/^\s+//;
            print STDERR "$file:", $line + 1, ": $why: $shown\n";
            $bad = 1;
        };
        # The statement from a match on, to its semicolon.
        my $statement = sub { my $rest = substr($text, $_[0]); $rest =~ /^([^;]*)/; $1 };
        while ($text =~ /\bnew\s+QLabel\b/g) { $tell->($-[0], "a label not made by NewPlainLabel") }
        if ($text !~ /\bPlainLabel\(this\)/) {
            while ($text =~ /[:,]\s*QLabel\(/g) { $tell->($-[0], "a QLabel subclass without PlainLabel(this)") }
        }
        while ($text =~ /\bQMessageBox::(?:critical|warning|information|about|aboutQt|question)\s*\(/g) {
            $tell->($-[0], "a static QMessageBox function (use TDialogs)");
        }
        my @boxes;
        push @boxes, $-[0] while $text =~ /\bQMessageBox\s+\w+\s*[({]|\bnew\s+QMessageBox\b/g;
        my $plain = () = $text =~ /setTextFormat\(Qt::PlainText\)/g;
        $tell->($boxes[-1], "a QMessageBox not set to Qt::PlainText") if @boxes > $plain;
        while ($text =~ /\bsetToolTip\((?!\s*PlainToolTip\()/g) { $tell->($-[0], "a tooltip without PlainToolTip") }
        while ($text =~ /\bQToolTip::showText\(/g) {
            my $at = $-[0];
            $tell->($at, "a tooltip shown without PlainToolTip") if $statement->($at) !~ /PlainToolTip\(/;
        }
        while ($text =~ /\bsetItemData\(/g) {
            my $at = $-[0];
            my $call = $statement->($at);
            $tell->($at, "an entry tip without PlainToolTip") if $call =~ /ToolTipRole/ && $call !~ /PlainToolTip\(/;
        }
        while ($text =~ /\bsetWindowTitle\(/g) {
            my $at = $-[0];
            my $call = $statement->($at);
            $tell->($at, "a window title without PlainWindowTitle")
                if $call !~ /^setWindowTitle\(\s*QStringLiteral\("[^"]*"\)\s*\)\s*$/ && $call !~ /PlainWindowTitle\(/;
        }
    }
    exit $bad;
' "${sources[@]}" || {
  echo "plain text: show text from outside through gui/plaintext.h (see the lines above)" >&2
  exit 1
}
echo "plain text: ${#sources[@]} widget sources show text from outside as it is"
