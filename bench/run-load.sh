#!/usr/bin/env bash
# The service under load, as a matrix: 1, 50 and 500 clients, ping only and the mixed round, a
# small log and one the service keeps trimming. Each cell runs juxLoadGen against a service of
# its own on a fresh log (a small log fills within seconds). With --with-redis the same
# closed-loop client sends PING to a redis-server on a free port as the reference; redis-server
# is installed from Debian when missing. Prints a Markdown table of rates, p99 and ratios.
#
#   bench/run-load.sh [--with-redis]
#
# JUX_LOAD_SECONDS (default 3) and JUX_LOAD_CLIENTS (default "1 50 500") change the matrix.
set -euo pipefail

with_redis=0
for arg in "$@"; do
  case "$arg" in
    --with-redis) with_redis=1 ;;
    *)
      echo "usage: $0 [--with-redis]" >&2
      exit 2
      ;;
  esac
done

seconds=${JUX_LOAD_SECONDS:-3}
clients_list=${JUX_LOAD_CLIENTS:-"1 50 500"}
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

nice cmake --preset release >/dev/null
nice cmake --build --preset release --target juxAdmin juxLoadGen >/dev/null
gen=$root/build-release/bench/juxLoadGen
service=$root/build-release/bin/juxAdmin

redis=
if ((with_redis)); then
  redis=$(command -v redis-server || true)
  if [[ -z $redis ]]; then
    sudo=
    ((EUID == 0)) || sudo=sudo
    echo "installing redis-server ..." >&2
    $sudo apt-get install -y --no-install-recommends redis-server >/dev/null
    redis=$(command -v redis-server || true)
    [[ -n $redis ]] || { echo "redis-server could not be installed" >&2; exit 1; }
  fi
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# field NAME LINE: the value of NAME=... in a result line
field() { sed -n "s/.* $1=\([^ ]*\).*/\1/p" <<<" $2"; }

declare -A rps p99 bad
failed=0
# cell KEY ARGS...: one run; its result line is kept under KEY
cell() {
  local key=$1
  shift
  local line
  if ! timeout 600 "$gen" --seconds "$seconds" "$@" >"$work/out" 2>"$work/err"; then
    failed=1
    echo "--- $key: juxLoadGen failed:" >&2
    tail -n 25 "$work/err" >&2
  fi
  line=$(grep -m1 '^target=' "$work/out" || true)
  echo "$key: ${line:-no result}" >&2
  if [[ -n $line ]]; then
    rps[$key]=$(field rps "$line")
    p99[$key]=$(field p99_us "$line")
    bad[$key]="$(field errors "$line")/$(field lost "$line")"
  fi
}

for n in $clients_list; do
  for mix in ping round; do
    cell "$n $mix small" --service "$service" --clients "$n" --mix "$mix"
    cell "$n $mix full" --service "$service" --clients "$n" --mix "$mix" --log-full
  done
  if [[ -n $redis ]]; then
    cell "$n redis" --redis-server "$redis" --clients "$n"
  fi
done

# ms KEY: the p99 of KEY in milliseconds
ms() { awk -v us="${p99[$1]:-}" 'BEGIN { if (us == "") print "–"; else printf "%.2f", us / 1000 }'; }
# ratio A B: rps[A] / rps[B]
ratio() {
  awk -v a="${rps[$1]:-}" -v b="${rps[$2]:-}" \
    'BEGIN { if (a == "" || b == "" || b == 0) print "–"; else printf "%.2f", a / b }'
}

echo "Release build, $(nproc) cores, $seconds s per cell, $(date -u '+%Y-%m-%d %H:%M UTC')"
echo
header="| clients | mix | small log req/s | p99 ms | full log req/s | p99 ms | full/small |"
rule="|---:|---|---:|---:|---:|---:|---:|"
if [[ -n $redis ]]; then
  header+=" Redis PING req/s | p99 ms | small/Redis | full/Redis |"
  rule+="---:|---:|---:|---:|"
fi
header+=" errors/lost |"
rule+="---|"
echo "$header"
echo "$rule"
for n in $clients_list; do
  for mix in ping round; do
    s="$n $mix small" f="$n $mix full" r="$n redis"
    row="| $n | $mix | ${rps[$s]:-–} | $(ms "$s") | ${rps[$f]:-–} | $(ms "$f") | $(ratio "$f" "$s") |"
    if [[ -n $redis ]]; then
      if [[ $mix == ping ]]; then
        row+=" ${rps[$r]:-–} | $(ms "$r") | $(ratio "$s" "$r") | $(ratio "$f" "$r") |"
      else
        row+=" | | | |"
      fi
    fi
    row+=" ${bad[$s]:-–} · ${bad[$f]:-–} |"
    echo "$row"
  done
done
exit "$failed"
