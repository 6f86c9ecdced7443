#!/bin/sh
# Fails when a folder includes a header of a layer above it:
# base < data < document < project < records, libraries, capture, environment < shell.
# The four folders of one layer do not include each other, nor do two files
# include each other; chengfeng-cli uses everything but the window layer (shell).
# The office host's private headers are included inside src/document only.
# The project window's items are bound in one table, each once.
# Usage: layering.sh SOURCE_DIR
root=${1:-$(dirname "$0")/..}
status=0

rank() {
  case $1 in
    base) echo 0 ;;
    data) echo 1 ;;
    document) echo 2 ;;
    project) echo 3 ;;
    records|libraries|capture|environment) echo 4 ;;
    shell) echo 5 ;;
    *) echo x ;;
  esac
}

check() { # folder rank
  dir=$1 own=$2 name=$(basename "$1")
  for file in "$dir"/*.h "$dir"/*.cpp; do
    [ -f "$file" ] || continue
    grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[a-z]*/' "$file" |
    while IFS= read -r line; do
      target=$(printf '%s\n' "$line" | sed 's/^[^"]*"\([a-z]*\)\/.*/\1/')
      r=$(rank "$target")
      [ "$r" = x ] && continue
      if [ "$r" -gt "$own" ] || { [ "$r" -eq "$own" ] && [ "$target" != "$name" ]; }; then
        echo "${file#$root/}:${line%%:*}: $name includes $target"
      fi
    done
  done
}

out=$(
  for dir in "$root"/src/*/; do
    dir=${dir%/}
    own=$(rank "$(basename "$dir")")
    [ "$own" = x ] && { echo "src/$(basename "$dir"): folder without a layer"; continue; }
    check "$dir" "$own"
  done
  # What tests of several folders share stands in tests/common: a test never
  # includes another folder's test file.
  grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[a-z]*/tst_' "$root"/tests/*/*.h "$root"/tests/*/*.cpp 2>/dev/null |
    sed "s|^$root/||; s|\$| (a test includes another folder's test)|"
  # Two parts that include each other are one part in two places: a circle
  # (a class's private header, Name.h beside NamePrivate.h, is the one pair allowed).
  for file in "$root"/src/*/*.h "$root"/src/*/*.cpp; do
    [ -f "$file" ] || continue
    case $file in "$root"/src/document/*) continue ;; esac # the office host's parts call each other
    from=${file#$root/src/}
    from=${from%.*}
    sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([a-z]*\/[A-Za-z0-9_]*\)\.h".*/\1/p' "$file" |
    while IFS= read -r to; do
      [ "$to" != "$from" ] && echo "$from $to"
    done
  done | sort -u | awk '
    { edge[$1 " " $2] = 1 }
    END {
      for (e in edge) {
        split(e, p, " ")
        if (p[1] < p[2] && (p[2] " " p[1]) in edge && p[1] "Private" != p[2] && p[2] "Private" != p[1])
          print "src/" p[1] " and src/" p[2] " include each other"
      }
    }'
  # The project window's items are bound in one table.
  grep -ln 'setActionHandler' "$root"/src/*/*.h "$root"/src/*/*.cpp |
    grep -v -e '/src/project/TFrmChild\.' -e '/src/shell/ProjectWindowCommands\.cpp$' |
    sed "s|^$root/||; s|\$| binds project window items outside shell/ProjectWindowCommands.cpp|"
  sed -n 's/^[[:space:]]*bind(\([^,]*\),.*/\1/p' "$root"/src/shell/ProjectWindowCommands.cpp | sort | uniq -d |
    sed 's/^/src\/shell\/ProjectWindowCommands.cpp binds twice: /'
  # The command-line tool stands beside the window layer, not on it.
  grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"shell/' "$root"/tools/cli/*.h "$root"/tools/cli/*.cpp |
    sed "s|^$root/||; s|\$| (chengfeng-cli includes shell)|"
  # The office host's private parts stay inside its folder.
  grep -rn '^[[:space:]]*#[[:space:]]*include[[:space:]]*"document/\(LibreOfficeHostImpl\|CommandGate\)\.h"' \
    "$root"/src "$root"/app "$root"/tools "$root"/tests "$root"/bench --include='*.h' --include='*.cpp' |
    grep -v "^$root/src/document/" | sed "s|^$root/||; s|\$| (private to src/document)|"
)
if [ -n "$out" ]; then
  printf '%s\n' "$out"
  exit 1
fi
echo "layers in order"
