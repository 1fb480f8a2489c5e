#!/bin/sh
# Builds a UTF-8 locale in which every East Asian Ambiguous character is two
# columns wide, the way many Japanese users set up their terminals.
#
#   make_wide_locale.sh OUTDIR
#
# leaves the compiled locale in OUTDIR/en_US.UTF-8.  A program started with
# LOCPATH=OUTDIR and LC_ALL=en_US.UTF-8 then gets wcwidth() = 2 for box
# drawing, ☆, ①, Greek and Cyrillic.  The end-to-end tests need tmux to see
# it that way, and tmux ignores the locale of its environment for LC_CTYPE:
# it always asks for "en_US.UTF-8" (then "C.UTF-8").  Under that name, found
# first in LOCPATH, the wide locale is the one tmux gets.  The codeset stays
# UTF-8, so every program still treats the locale as UTF-8.
#
# The charmap is glibc's UTF-8 charmap with its WIDTH table extended: each
# ambiguous character that the table does not already list (combining marks
# keep their 0) is given WIDTH 2.  Private-use characters are left alone.
# The C locale source is enough: only the character widths matter here.
set -eu

if [ $# -ne 1 ]; then
    echo "usage: $0 OUTDIR" >&2
    exit 2
fi
outdir=$1
name=en_US.UTF-8
charmap_gz=/usr/share/i18n/charmaps/UTF-8.gz
eaw=/usr/share/unicode/EastAsianWidth.txt

for f in "$charmap_gz" "$eaw"; do
    if [ ! -r "$f" ]; then
        echo "$0: $f is missing (packages locales and unicode-data)" >&2
        exit 1
    fi
done

# A locale built since this script last changed is kept as it is.
up_to_date() {
    [ -f "$outdir/$name/LC_CTYPE" ] && [ ! "$0" -nt "$outdir/$name/LC_CTYPE" ]
}
if up_to_date; then
    exit 0
fi

mkdir -p "$outdir"
work=$(mktemp -d "$outdir/.build.XXXXXX")
trap 'rm -rf "$work"' EXIT

zcat "$charmap_gz" > "$work/UTF-8"

# The ambiguous code points, one hexadecimal number a line, without the
# private-use areas.
awk -F';' '
    /^[[:space:]]*#/ || NF < 2 { next }
    {
        sub(/#.*/, "", $2); gsub(/[[:space:]]/, "", $1); gsub(/[[:space:]]/, "", $2)
        if ($2 != "A") next
        n = split($1, r, /\.\./)
        lo = hex(r[1]); hi = (n == 2) ? hex(r[2]) : lo
        for (c = lo; c <= hi; c++)
            if (!((c >= 57344 && c <= 63743) || c >= 983040))
                printf "%X\n", c
    }
    function hex(s,   i, v) {
        v = 0
        for (i = 1; i <= length(s); i++)
            v = v * 16 + index("0123456789ABCDEF", toupper(substr(s, i, 1))) - 1
        return v
    }
' "$eaw" > "$work/ambiguous"

# The charmap with the ambiguous characters added to its WIDTH table.
awk -v ambfile="$work/ambiguous" '
    BEGIN { nr = 0 }
    function hex(s,   i, v) {
        v = 0
        for (i = 1; i <= length(s); i++)
            v = v * 16 + index("0123456789ABCDEF", toupper(substr(s, i, 1))) - 1
        return v
    }
    # Numbers of a WIDTH line: "<U0300>...<U036F>\t0" or "<U00AD>\t1".
    function parse_range(line,   a, n) {
        n = split(line, a, /[<>U.[:space:]]+/)
        lo = hex(a[2]); hi = (a[3] ~ /^[0-9A-Fa-f]+$/ && line ~ /\.\.\./) ? hex(a[3]) : lo
    }
    $0 == "WIDTH" { in_width = 1; print; next }
    in_width && $0 == "END WIDTH" {
        while ((getline h < ambfile) > 0) {
            c = hex(h); listed = 0
            for (i = 0; i < nr; i++)
                if (c >= los[i] && c <= his[i]) { listed = 1; break }
            if (!listed)
                printf "<U%04X>\t2\n", c
        }
        in_width = 0; print; next
    }
    in_width { parse_range($0); los[nr] = lo; his[nr] = hi; nr++ }
    { print }
' "$work/UTF-8" > "$work/UTF-8-wide"

# localedef warns about characters of the charmap that the C source does not
# classify; those warnings do not matter here, hence -c.  Its output is shown
# only when no locale came out.  The locale is built beside its place and
# renamed into it, so that test processes started together never see half of
# one; a process that finds a fresh locale there by then keeps that one.
if ! localedef -c -i C -f "$work/UTF-8-wide" "$work/$name" > "$work/log" 2>&1 \
        && [ ! -f "$work/$name/LC_CTYPE" ]; then
    cat "$work/log" >&2
    echo "$0: localedef failed" >&2
    exit 1
fi
if up_to_date; then
    exit 0
fi
if [ -d "$outdir/$name" ]; then
    mv -T "$outdir/$name" "$work/stale" 2>/dev/null || true
fi
mv -T "$work/$name" "$outdir/$name" 2>/dev/null || true
if [ ! -f "$outdir/$name/LC_CTYPE" ]; then
    echo "$0: no locale in $outdir/$name" >&2
    exit 1
fi
