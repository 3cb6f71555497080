#!/usr/bin/env bash
# Tests of lg4's bash completion: what Tab offers after each part of a command line, in a folder
# of log books, other files and a folder, with archives in the program directory.
#   lg4-completion.sh COMPLETION-FILE
set -u
source /usr/share/bash-completion/bash_completion
source "$1"

here=$(mktemp -d)
trap 'rm -rf "$here"' EXIT
mkdir -p "$here/work/sub" "$here/home"
touch "$here/work/Tally.lg4" "$here/work/OLD.LG4" "$here/work/notes.txt" "$here/work/chart.svg" \
  "$here/work/chart.PNG" "$here/home/15Jan96.lg4" "$here/home/Tally.lg4"
cd "$here/work"
export TOLLMARK_HOME=$here/home

# The words Tab offers at the end of LINE, sorted, on one line.
offered() {
  local line=$1
  # As bash splits a line for completion: at blanks, and around "=".
  read -r -a COMP_WORDS <<<"${line//=/ = }"
  [[ $line == *' ' || $line == *= ]] && COMP_WORDS+=("")
  COMP_LINE=$line COMP_POINT=${#line} COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _lg4 lg4 "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd' ' -
}

status=0
while IFS='|' read -r line expected; do
  got=$(offered "$line")
  if [ "$got" != "$expected" ]; then
    echo "after \"$line\": expected \"$expected\", got \"$got\""
    status=1
  fi
done <<'EOF_CASES'
lg4 |--help chart check export print report
lg4 ch|chart check
lg4 export --f|--format --from
lg4 export --format |csv json
lg4 export --format=j|json
lg4 export --lines --to 1996-01-31 -|--format --from --help --lines --to
lg4 report --by |area description month
lg4 chart --by |area month
lg4 chart -|--by --help --limit --output
lg4 chart --output |chart.PNG chart.svg sub
lg4 chart --limit |
lg4 print |15Jan96.lg4 OLD.LG4 Tally.lg4 sub
lg4 print Tally.lg4 |
lg4 report 1|15Jan96.lg4
lg4 report Tally.lg4 O|OLD.LG4
lg4 report sub/|
EOF_CASES
exit $status
