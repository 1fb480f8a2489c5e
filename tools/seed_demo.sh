#!/bin/sh
# Puts the tours' files of a fresh build (FROM) into the user's copy (TO)
# only where a file is missing there, so that the cards stored and the
# documents edited in the user's copy survive every later build, also one
# after the tours' descriptions have changed.  A file deleted there comes
# back as the original.
#   seed_demo.sh FROM TO FILE...
set -e
from=$1
to=$2
shift 2
for file in "$@"; do
  [ -e "$to/$file" ] && continue
  mkdir -p "$(dirname "$to/$file")"
  cp "$from/$file" "$to/$file"
done
