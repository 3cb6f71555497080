#!/usr/bin/env bash
# tollmark-demo makes its profile afresh, so it must never clear a folder that is not its own:
# one holding anything a demonstration does not leave is refused untouched, and so are a file in
# the folder's place and an unknown option.
#   demo-folder.sh TOLLMARK-DEMO
set -u
demo=$1
here=$(mktemp -d)
trap 'rm -rf "$here"' EXIT
status=0
fail() {
  echo "$*"
  status=1
}

mkdir -p "$here/mine/win"
echo keep >"$here/mine/letter.txt"
echo keep >"$here/mine/win/Tollmark.Ini"
out=$("$demo" --folder "$here/mine" 2>&1)
[ $? -eq 2 ] || fail "a folder with a letter in it: not refused ($out)"
[[ $out == *"letter.txt"* ]] || fail "the refusal does not name what is in the way: $out"
[ "$(cat "$here/mine/letter.txt" "$here/mine/win/Tollmark.Ini")" = "keep
keep" ] || fail "the folder was touched"

echo keep >"$here/file"
"$demo" --folder "$here/file" >/dev/null 2>&1
[ $? -eq 2 ] || fail "a file in the folder's place: not refused"
[ "$(cat "$here/file")" = keep ] || fail "the file was touched"

out=$("$demo" --fast 2>&1)
[ $? -eq 2 ] && [[ $out == *'"--fast"'* ]] || fail "an unknown option: $out"
exit $status
