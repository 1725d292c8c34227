#!/bin/sh
# Runs transfer_bench and rclone side by side against one private s3rver on loopback, on the same
# data: one 1 GiB file and a folder of 1000 files of 10 KiB, up and down, plain and encrypted
# (rclone's crypt remote over the bucket root against our V1 content and names). Prints one line
# per run: wall seconds, MB/s of the payload and peak resident memory; with REPEAT=N, the medians
# at the end.
#   [REPEAT=N] compare_with_rclone.sh BUILD_DIR [WORK_DIR]
# It needs about 5 GiB of free space, and 4 GiB more for each repetition beyond the first.
# BUILD_DIR holds bench/transfer_bench/transfer_bench (a Release build measures what ships).
set -eu
BUILD=$(cd "$1" && pwd)
# Given a WORK folder, its generated sources stay for the next run; the stored objects and the
# downloads (several GiB) go at the end either way.
if [ $# -ge 2 ]; then WORK=$2; KEEP=1; else WORK=$(mktemp -d); KEEP=0; fi
SRC=$(cd "$(dirname "$0")/../.." && pwd)
BENCH=$BUILD/bench/transfer_bench/transfer_bench
PASSWORD=bench-password

unset AWS_CA_BUNDLE
rm -rf "$WORK/data" "$WORK/home" "$WORK/down"
mkdir -p "$WORK/home" "$WORK/data" "$WORK/src/small"
export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config" XDG_DATA_HOME="$WORK/home/.local/share"
export XDG_CACHE_HOME="$WORK/home/.cache"

node --openssl-legacy-provider "$SRC/tests/support/npm/node_modules/s3rver/bin/s3rver.js" \
  --directory "$WORK/data" --address 127.0.0.1 --port 0 --no-vhost-buckets --configure-bucket bench \
  >"$WORK/s3rver.log" 2>&1 &
SERVER=$!
cleanup() {
  kill $SERVER
  wait $SERVER 2>/dev/null || true
  rm -rf "$WORK/data" "$WORK/down"
  [ $KEEP = 1 ] || rm -rf "$WORK"
}
trap cleanup EXIT
PORT=
while [ -z "$PORT" ]; do
  sleep 0.1
  PORT=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$WORK/s3rver.log" | head -n 1)
done
ENDPOINT=http://127.0.0.1:$PORT

[ -f "$WORK/src/big.bin" ] || head -c 1073741824 /dev/urandom >"$WORK/src/big.bin"
i=0
while [ $i -lt 1000 ]; do
  [ -f "$WORK/src/small/f$i.bin" ] || head -c 10240 /dev/urandom >"$WORK/src/small/f$i.bin"
  i=$((i + 1))
done

CONF=$WORK/rclone.conf
cat >"$CONF" <<EOF
[store]
type = s3
provider = Other
access_key_id = S3RVER
secret_access_key = S3RVER
endpoint = $ENDPOINT
region = us-east-1
force_path_style = true

[vault]
type = crypt
remote = store:bench
password = $(rclone obscure "$PASSWORD")
filename_encryption = standard
directory_name_encryption = true
filename_encoding = base64
EOF

# label bytes command...: one line of wall time, payload rate and peak memory; the seconds and
# the peak also go to $WORK/results as "label seconds kb".
measure() {
  label=$1 bytes=$2
  shift 2
  /usr/bin/time -f "%e %M" -o "$WORK/time.txt" "$@" >"$WORK/last.log" 2>&1 || {
    echo "$label: failed"
    cat "$WORK/last.log"
    return 0
  }
  read -r seconds kb <"$WORK/time.txt"
  echo "$label|$bytes|$seconds|$kb" >>"$WORK/results"
  awk -v l="$label" -v s="$seconds" -v b="$bytes" -v k="$kb" \
    'BEGIN { printf "%-34s %8.2f s %9.1f MB/s %8.1f MB peak RSS\n", l, s, b / 1e6 / (s > 0 ? s : 0.01), k / 1024 }'
}

# Each case runs REPEAT times (default 1), ours and rclone's in turn, so both see the same load;
# uploads go to a fresh prefix each time, downloads into an empty folder.
REPEAT=${REPEAT:-1}
BIG=1073741824
SMALL=10240000
: >"$WORK/results"
for mode in plain encrypted; do
  if [ $mode = plain ]; then
    OPTS=""
    REMOTE="store:bench/rclone-plain"
  else
    OPTS="--password $PASSWORD"
    REMOTE="vault:rclone-enc"
  fi
  # shellcheck disable=SC2086
  set -- "$BENCH" --endpoint "$ENDPOINT" --access-key S3RVER --secret-key S3RVER --bucket bench $OPTS
  for case in "big:1 GiB:$BIG:$WORK/src/big.bin" "small:1000 x 10 KiB:$SMALL:$WORK/src/small"; do
    name=${case%%:*} rest=${case#*:}
    title=${rest%%:*} rest=${rest#*:}
    bytes=${rest%%:*} source=${rest#*:}
    r=1
    while [ "$r" -le "$REPEAT" ]; do
      measure "ours   $mode upload $title" "$bytes" "$@" upload "$source" "ours-$mode-$r/$name"
      measure "rclone $mode upload $title" "$bytes" rclone --config "$CONF" copy "$source" "$REMOTE-$r/$name"
      r=$((r + 1))
    done
    r=1
    while [ "$r" -le "$REPEAT" ]; do
      rm -rf "$WORK/down"
      measure "ours   $mode download $title" "$bytes" "$@" download "ours-$mode-1/$name" "$WORK/down/ours"
      measure "rclone $mode download $title" "$bytes" rclone --config "$CONF" copy "$REMOTE-1/$name" "$WORK/down/rclone"
      r=$((r + 1))
    done
    if [ "$name" = big ]; then
      cmp "$WORK/src/big.bin" "$WORK/down/ours/big.bin"
    fi
  done
done

if [ "$REPEAT" -gt 1 ]; then
  echo "Medians of $REPEAT runs:"
  sort -t'|' -k1.8,1 -k1,1 "$WORK/results" | awk -F'|' '
    function flush() {
      if (n == 0) return
      # sort the seconds and the peaks of this label, take the middle
      for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) {
        if (s[j] < s[i]) { t = s[i]; s[i] = s[j]; s[j] = t }
        if (k[j] < k[i]) { t = k[i]; k[i] = k[j]; k[j] = t }
      }
      m = int((n + 1) / 2)
      printf "%-34s %8.2f s %9.1f MB/s %8.1f MB peak RSS\n", label, s[m], b / 1e6 / (s[m] > 0 ? s[m] : 0.01), k[m] / 1024
      n = 0
    }
    { if ($1 != label) { flush(); label = $1 } b = $2; s[++n] = $3 + 0; k[n] = $4 + 0 }
    END { flush() }'
fi
