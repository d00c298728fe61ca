#!/usr/bin/env bash
# Checks that every header and every source compiles on its own: syntax only, with the flags
# of a target that compiles it or a source beside it, warnings as errors. The normal build does not
# show such a fault: a header is compiled only inside the sources that include it, after what they
# include before it, and the sources of a test program or a library are compiled as one unit
# (JUX_UNITY_TESTS, JUX_UNITY_PRODUCT), each after the ones before it.
#
# What the build already compiles alone is left out: a source compiled by itself or opening its
# unity unit, and a header that a source includes first (Foo.cpp starting with Foo.h), which that
# source's check or compile covers. So this checks the sources that do not open their unit (the
# product's libraries are unity units too, JUX_UNITY_PRODUCT) and the product's headers that no
# source opens with. The tests' own headers are left to --all: one that does not compile alone
# breaks the file-by-file build only through a test source that includes it first, and that source
# is compiled alone here or in the build. --all checks every header and every test source.
#
# Usage: scripts/check-standalone.sh [--all] [BUILD_DIR]
# BUILD_DIR is build/ by default (configured by the preset default). The sources that moc writes
# are made first (they need the libraries they belong to: after a build that is nothing). The
# checks are a Ninja build of their own in BUILD_DIR/standalone/: run again, it checks only what
# changed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

all=0
if [ "${1:-}" = --all ]; then
  all=1
  shift
fi
build=${1:-build}

if [ "$build" = build ]; then cmake --preset default >/dev/null; fi
[ -f "$build/compile_commands.json" ] || {
  echo "check-standalone: $build/compile_commands.json is missing (configure with CMake first)" >&2
  exit 2
}
jobs=$(nproc 2>/dev/null || echo 2)
mapfile -t autogen < <(ninja -C "$build" -t targets all |
  sed -n '/CMakeFiles/d; s/^\([^:]*_autogen\): phony$/\1/p')
if [ ${#autogen[@]} -gt 0 ]; then ninja -C "$build" -j "$jobs" "${autogen[@]}" >/dev/null; fi

out=$build/standalone
mkdir -p "$out"
# the main file of a header's check (not /dev/null, whose time changes)
[ -f "$out/empty.cpp" ] || : >"$out/empty.cpp"

# compile_commands.json as "<source>\t<command without -o and -c>", C++ sources only. CMake writes
# each field of an entry on a line of its own and escapes only \ and " in them.
awk '
  function unjson(s) { gsub(/\\\\/, "\001", s); gsub(/\\"/, "\"", s); gsub(/\001/, "\\", s); return s }
  function field(s) { sub(/^ *"[a-z]+": "/, "", s); sub(/",?$/, "", s); return unjson(s) }
  /^ *"command": "/ { cmd = field($0) }
  /^ *"file": "/ {
    file = field($0)
    if (cmd ~ /^[^ ]*(c|g)\+\+[-0-9.]* /) {
      sub(/ -o [^ ]+ -c [^ ]+$/, "", cmd)
      print file "\t" cmd
    }
  }' "$build/compile_commands.json" >"$out/commands.tsv"

# Every C++ source as "<source>\t<command>\t<1 when the build compiles it after other sources>":
# a unity source names its members, which take its command.
while IFS=$'\t' read -r file cmd; do
  case "$file" in
    */Unity/unity_*)
      # (the command through the environment: awk -v would take its backslashes as escapes)
      sed -n 's/^#include "\(.*\)"$/\1/p' "$file" |
        CMD=$cmd awk -v root="$root/" '{
          if (index($0, root) == 1) $0 = substr($0, length(root) + 1)
          print $0 "\t" ENVIRON["CMD"] "\t" (NR > 1) }'
      ;;
    *) printf '%s\t%s\t0\n' "${file#"$root"/}" "$cmd" ;;
  esac
done <"$out/commands.tsv" >"$out/sources.tsv"

# The preprocessor lines of the sources (which header each includes, and which comes first), and
# the headers: the project's own, not the fixture tree that the layer check reads as text.
git grep --untracked -E '^#' -- '*.cpp' >"$out/directives.txt"
git ls-files -co --exclude-standard '*.h' | grep -v '^tests/layers/fixture/' >"$out/headers.txt"

{
  echo "# Written by scripts/check-standalone.sh; every run writes it anew."
  echo "builddir = $out"
  echo "rule syntax"
  echo "  command = \$flags -fsyntax-only -MD -MT \$out -MF \$out.d \$args && touch \$out"
  echo "  depfile = \$out.d"
  echo "  deps = gcc"
  echo "  description = \$what"
  awk -F'\t' -v root="$root/" -v out="$out" -v all="$all" '
    function esc(s) { gsub(/\$/, "$$", s); gsub(/ /, "$ ", s); gsub(/:/, "$:", s); return s }
    function dir(p) { if (index(p, "/") == 0) return ""; sub(/\/[^\/]*$/, "", p); return p }
    function stem(p) { sub(/\.[^.\/]*$/, "", p); return p }
    function edge(kind, file, flags, args) {
      gsub(/\$/, "$$", flags)
      printf "build %s: syntax %s\n  flags = %s\n  args = %s\n  what = %s %s\n",
             esc(out "/" kind "/" file ".ok"), esc(root file), flags, args, kind, file
    }
    FILENAME ~ /sources\.tsv$/ {
      src = $1
      if ($3 == 1) after[src] = $2  # a source in two programs: checked with the flags of this one
      else alone[src] = 1
      if (src in flags) next
      flags[src] = $2
      if (!(stem(src) in bystem)) bystem[stem(src)] = $2
      if (!(dir(src) in bydir)) bydir[dir(src)] = $2
      next
    }
    FILENAME ~ /directives\.txt$/ {  # "source:#directive", in the order of the source
      src = $0; sub(/:.*/, "", src)
      if (!(src in flags)) next
      line = $0; sub(/^[^:]*:/, "", line)
      first = !(src in seen)
      seen[src] = 1
      if (line !~ /^#include "/) next
      h = line; sub(/^[^"]*"/, "", h); sub(/".*/, "", h)
      # the build compiles this header alone, or this check does, through a source it opens
      if (first && (src in alone || src in after)) opened[h] = 1
      if (dir(src) == dir(h) && !(h in neighbour)) neighbour[h] = flags[src]
      if (!(h in includer)) includer[h] = flags[src]
      next
    }
    {  # a header: the flags of its own source, of a source that includes it (in its folder
       # first), or of its folder or the nearest one above with a source
      h = $0
      if (!all && ((h in opened) || h ~ /^tests\//)) next
      cmd = ""
      if (stem(h) in bystem) cmd = bystem[stem(h)]
      else if (h in neighbour) cmd = neighbour[h]
      else if (h in includer) cmd = includer[h]
      for (d = dir(h); cmd == "" && d != ""; d = dir(d))
        if (d in bydir) cmd = bydir[d]
      if (cmd == "") {  # its folder is not built here (bench/ with JUX_BUILD_BENCH=OFF)
        unbuilt++
        next
      }
      edge("header", h, cmd, "-x c++ -include " root h " " out "/empty.cpp")
      nh++
    }
    END {
      nt = 0
      np = 0
      for (src in flags) {
        test = src ~ /^tests\//
        if (!(src in after) && (!all || !test)) continue
        edge(test ? "test-source" : "source", src, (src in after) ? after[src] : flags[src],
             root src)
        if (test) nt++
        else np++
      }
      printf "%d %d %d %d\n", nh, nt, unbuilt, np > (out "/counts")
    }' "$out/sources.tsv" "$out/directives.txt" "$out/headers.txt"
} >"$out/build.ninja"

read -r nheaders nsources nunbuilt nproduct <"$out/counts"
ninja -f "$out/build.ninja" -j "$jobs" -k 0
if [ "$nunbuilt" -gt 0 ]; then
  echo "check-standalone: left out, as their folders are not part of this build: $nunbuilt header(s)"
fi
if [ $all = 1 ]; then
  echo "check-standalone: $nheaders headers, $nsources test sources and $nproduct product sources" \
    "compile on their own"
else
  echo "check-standalone: $nheaders product headers, $nsources test sources and $nproduct product" \
    "sources compile on their own (the rest the build compiles alone)"
fi
